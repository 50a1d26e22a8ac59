# SPDX-License-Identifier: Apache-2.0
"""pip installs the module from the source tree, offline, with the
machine's own setuptools, into a folder of its own."""
import os
import shutil
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIBRARY = os.environ["CMDPATHS_LIBRARY"]


def test_pip_installs_the_module_offline(tmp_path):
    # A copy of what the build reads, so that the build leaves nothing in
    # the source tree.
    tree = tmp_path / "tree"
    tree.mkdir()
    for name in ("pyproject.toml", "LICENSE"):
        shutil.copy(os.path.join(SOURCE, name), tree)
    (tree / "docs").mkdir()
    shutil.copy(os.path.join(SOURCE, "docs", "python.md"), tree / "docs")
    shutil.copytree(os.path.join(SOURCE, "python", "cmdpaths"), tree / "python" / "cmdpaths")
    target = tmp_path / "target"
    r = subprocess.run([sys.executable, "-m", "pip", "install", "--isolated", "--no-build-isolation",
                        "--no-index", "--no-deps", "--no-cache-dir", "--disable-pip-version-check",
                        "--target", str(target), str(tree)], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    assert {"__init__.py", "_declarations.py", "py.typed"} <= set(os.listdir(target / "cmdpaths"))
    script = ("import cmdpaths, importlib.metadata as m, sys\n"
              "assert cmdpaths.__file__.startswith(sys.argv[1]), cmdpaths.__file__\n"
              "print(m.version('cmdpaths'), cmdpaths.__version__, len(cmdpaths.Catalogue(sys.argv[2])) > 0)\n")
    env = dict(os.environ, PYTHONPATH=str(target))
    r = subprocess.run([sys.executable, "-c", script, str(target), LIBRARY], capture_output=True, text=True,
                       env=env, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    import cmdpaths
    assert r.stdout == f"{cmdpaths.__version__} {cmdpaths.__version__} True\n"
