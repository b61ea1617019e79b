# SPDX-License-Identifier: MIT
"""convert() at archive scale: one file, a process pool, and a Dask bag on
a local cluster of two workers, each writing what `convert --all` writes."""

import os

import pytest

import mirvane
from conftest import gradient, sprite_bytes


@pytest.fixture
def folder(tmp_path):
    """A folder of sprite files in two levels, and one broken file."""
    root = tmp_path / "archive"
    (root / "deep").mkdir(parents=True)
    paths = []
    for k in range(12):
        where = root / "deep" if k % 3 == 0 else root
        path = where / f"file{k},ff9"
        path.write_bytes(mirvane.encode([(f"a{k}", gradient(5 + k, 3)), (f"b{k}", gradient(3, 4, 4))]))
        paths.append(path)
    broken = root / "broken,ff9"
    broken.write_bytes(sprite_bytes(mode=3))
    return root, paths, broken


def expected_outputs(cli, paths, out):
    """What the command line writes of each path, by name."""
    out.mkdir(exist_ok=True)
    for path in paths:
        cli("convert", "--all", "--space", "rgba32", "-d", out, path)
    return {name: (out / name).read_bytes() for name in os.listdir(out)}


def written(results, root_out):
    found = {}
    for result in results:
        for output in result.outputs:
            found[os.path.basename(output)] = open(output, "rb").read()
            assert os.path.dirname(output).startswith(str(root_out))
    return found


def test_convert_writes_every_sprite_as_convert_all(tmp_path, cli, folder):
    root, paths, broken = folder
    expected = expected_outputs(cli, paths, tmp_path / "cli")
    out = tmp_path / "out"
    results = [mirvane.convert(p, out, root=root) for p in paths]
    assert all(r.ok for r in results)
    assert written(results, out) == expected
    assert (out / "deep" / "file0-0-a0.png").exists()
    bad = mirvane.convert(broken, out)
    assert not bad.ok and bad.outputs == []
    assert bad.errors == [f"{broken}[0] bad: mode 3 has no pixels (a text mode)"]


def test_a_process_pool_converts_the_same(tmp_path, cli, folder):
    root, paths, broken = folder
    expected = expected_outputs(cli, paths, tmp_path / "cli")
    seen = []
    results = mirvane.convert_many(paths + [broken], tmp_path / "out", root=root, processes=2, chunksize=3,
                                   progress=seen.append)
    assert [r.source for r in results] == [str(p) for p in paths + [broken]]
    assert seen == results
    assert written(results[:-1], tmp_path / "out") == expected
    assert results[-1].errors and not results[-1].outputs


def test_a_dask_bag_on_a_local_cluster(tmp_path, cli, folder):
    dask_bag = pytest.importorskip("dask.bag")
    distributed = pytest.importorskip("distributed")
    root, paths, broken = folder
    expected = expected_outputs(cli, paths, tmp_path / "cli")
    out = tmp_path / "out"
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True, dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        bag = dask_bag.from_sequence([str(p) for p in paths + [broken]], npartitions=4)
        results = bag.map(mirvane.convert, str(out), root=str(root)).compute()
        workers = client.run(os.getpid)
    assert len(workers) == 2
    assert written(results[:-1], out) == expected
    assert results[-1].errors == [f"{broken}[0] bad: mode 3 has no pixels (a text mode)"]
