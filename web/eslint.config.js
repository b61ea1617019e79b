// SPDX-License-Identifier: MIT
// The lint gate for the package, the page and their tests: ESLint's
// recommended rules, each file with the globals of where it runs.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/', 'package/mirvane.mjs'] },
  js.configs.recommended,
  {
    files: ['package/**/*.js'],
    languageOptions: { globals: { ...globals.browser, ...globals.worker, ...globals.node } },
  },
  { files: ['page/**/*.js'], languageOptions: { globals: globals.browser } },
  {
    files: ['test/**/*.mjs', '*.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
