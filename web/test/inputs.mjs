// SPDX-License-Identifier: MIT
// Where the package's tests find what they hold it against: the native
// build, the fixtures it makes, the fuzzers' regressions and the real
// sprites, each named by scripts/web.
import { existsSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

export const repository = new URL('../..', import.meta.url).pathname;
// The native build to hold the package against: the one named, else the
// developer's own build when there is one.
export const native =
  process.env.MIRVANE_NATIVE ??
  (existsSync(join(repository, 'build/dev/bin/riscos-sprite')) ? join(repository, 'build/dev/bin') : undefined);
export const fixtures = process.env.MIRVANE_FIXTURES;
export const regressions = process.env.MIRVANE_REGRESSIONS;
export const realSprites = process.env.MIRVANE_SPRITES;

// The files of `dir` but its listings; none where there is no `dir`.
export function filesIn(dir) {
  if (!dir || !existsSync(dir)) return [];
  return readdirSync(dir)
    .map((name) => join(dir, name))
    .filter((path) => statSync(path).isFile() && !path.endsWith('.tsv'));
}
