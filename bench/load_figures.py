#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints what loading libcmdpaths costs a host: the library's load-time
relocations (relative and symbolic), the private dirty memory of its
mappings in a C host, and the start-up of that host against the same
program without the library (whole processes, interleaved rounds, median).

    load_figures.py LIBRARY HOST INSTALLED_HOST EMPTY_LIBRARY EMPTY_HOST PLAIN RUNNER ROUNDS

HOST is the host as the build tree leaves it (its RUNPATH names the
library's folder); INSTALLED_HOST and EMPTY_HOST have no RUNPATH and find
their libraries as installed ones, through the loader's cache: they run in a
private user and mount namespace whose /etc/ld.so.cache also lists a
folder holding LIBRARY and EMPTY_LIBRARY. Where no such namespace can be
had, the build-tree host is timed alone.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Run by sh in the namespace: FOLDER COMMAND... Gives the namespace a loader
# cache of the folders in FOLDER/ld.so.conf and the system's, then runs
# COMMAND. ldconfig
# writes the cache it is given and its aux cache, which a tmpfs hides here.
IN_NAMESPACE = r'''
set -e
folder=$1; shift
for d in /var/cache/ldconfig /var/cache; do
  if [ -d "$d" ]; then mount -n -t tmpfs tmpfs "$d"; break; fi
done
"$LDCONFIG" -X -C "$folder/ld.so.cache" -f "$folder/ld.so.conf"
mount -n --bind "$folder/ld.so.cache" /etc/ld.so.cache
exec "$@"
'''


def relocations(lib):
    """(relative, symbolic) dynamic relocations of a library."""
    out = subprocess.run(["readelf", "-rW", lib], check=True, capture_output=True, text=True).stdout
    relative = symbolic = 0
    for line in out.splitlines():
        m = re.match(r"^\s*[0-9a-f]+\s+[0-9a-f]+\s+(R_\w+)", line)
        if not m:
            continue
        if m.group(1).endswith("_RELATIVE"):
            relative += 1
        else:
            symbolic += 1
    return relative, symbolic


def installed(folder, libraries):
    """The command prefix that runs a command with `libraries` installed in
    `folder` (found through the loader's cache), or (None, why not)."""
    libdir = os.path.join(folder, "lib")
    os.mkdir(libdir)
    for lib in libraries:
        os.symlink(os.path.realpath(lib), os.path.join(libdir, os.path.basename(lib)))
    with open(os.path.join(folder, "ld.so.conf"), "w") as conf:
        # The system's folders as its own cache lists them, and ours.
        if os.path.exists("/etc/ld.so.conf"):
            conf.write("include /etc/ld.so.conf\n")
        conf.write(libdir + "\n")
    unshare = shutil.which("unshare")
    ldconfig = shutil.which("ldconfig", path="/sbin:/usr/sbin:" + os.environ.get("PATH", ""))
    if not unshare or not ldconfig:
        return None, "no %s" % ("unshare" if not unshare else "ldconfig")
    prefix = ["env", "LDCONFIG=" + ldconfig, unshare, "--user", "--map-root-user", "--mount",
              "sh", "-c", IN_NAMESPACE, "sh", folder]
    tried = subprocess.run(prefix + ["true"], capture_output=True, text=True)
    if tried.returncode != 0:
        lines = tried.stderr.strip().splitlines()
        return None, lines[0] if lines else "exit status %d" % tried.returncode
    return prefix, None


def main():
    lib, host, installed_host, empty_lib, empty_host, plain, runner, rounds = sys.argv[1:9]
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]",
                        subprocess.run(["readelf", "-dW", lib], check=True, capture_output=True,
                                       text=True).stdout)
    relative, symbolic = relocations(lib)
    # A file written moments ago (by the build) has dirty pages in the page
    # cache, which the host's mappings of it would count as its own.
    os.sync()
    dirty = subprocess.run([host, "dirty"], check=True, capture_output=True, text=True).stdout.splitlines()[-1]
    print("library %s: needs %s" % (lib, ", ".join(needed)))
    print("load-time relocations: %d relative, %d symbolic" % (relative, symbolic))
    print(dirty)

    # The loader's own variables would add searches to every host.
    env = {k: v for k, v in os.environ.items() if not k.startswith("LD_")}
    with tempfile.TemporaryDirectory(prefix="installed-", dir=os.path.dirname(os.path.abspath(host))) as folder:
        prefix, why = installed(folder, [lib, empty_lib])
        hosts = [("C host, library installed (found through the loader's cache, no RUNPATH)", installed_host,
                  " (wanted <= 1.15)"),
                 ("C host in the build tree (adds the loader's search of its RUNPATH folder)", host, ""),
                 ("C host of an empty library of one int (installed too: what any library costs)", empty_host, "")]
        if prefix is None:
            print("start-up: no private loader cache (%s), so no installed host (the figure wanted "
                  "<= 1.15): the build-tree host alone" % why)
            prefix, hosts = [], hosts[1:2]
        out = subprocess.run(prefix + [runner, rounds, plain] + [h for _, h, _ in hosts], check=True,
                             capture_output=True, text=True, env=env).stdout.splitlines()
    print("start-up, median of %s interleaved rounds, against a plain C program (%s us):" % (rounds, out[0]))
    for (what, _, wanted), line in zip(hosts, out[1:]):
        us, ratio = line.split()
        print("  %s: %s us, %.3fx%s" % (what, us, float(ratio), wanted))


if __name__ == "__main__":
    main()
