# SPDX-License-Identifier: Apache-2.0
"""The module where Python programs run: a daemon without standard output,
a child forked while another thread is inside the module, and a thread
printing while lookups make the library print. Each runs as a program of
its own, so that its standard output and threads are its own.

CMDPATHS_LIBRARY names the built libcmdpaths.so.0."""
import os
import subprocess
import sys
import textwrap

LIBRARY = os.environ["CMDPATHS_LIBRARY"]

# What the programs share: the catalogue and three calls that make the
# library print (a lookup in an empty table, an enumeration name of an
# attribute without a list, a record of the same) and one that does not.
PRELUDE = textwrap.dedent("""
    import os, sys, threading
    import cmdpaths
    cat = cmdpaths.Catalogue(sys.argv[1])
    empty = next(c for c in cat if c.kind == "empty" and c.number < 255)
    MESSAGE = "cmd_path_get: invalid attribute index 1 component %d\\n" % empty.number
    plain = next(e for c in cat if c.kind == "populated" and c.number < 255
                 for e in cat.entries(c.number) if e.attr >> 24 != 2)

    def printing_calls():
        try:
            cat.lookup((empty.number << 16) | 1)
            raise AssertionError("the lookup in an empty table did not fail")
        except LookupError as e:
            assert str(e) == "component does not support xml", e
        assert cat.last_output == MESSAGE, repr(cat.last_output)
        try:
            cat.enum_name(plain.attr, 1, plain.cid)
            raise AssertionError("an attribute without a list gave a name")
        except LookupError as e:
            assert str(e) == "(null:no-enum-table)", e
        assert cat.last_output.startswith("enum_get failed: "), repr(cat.last_output)
        with cat.records() as rec:
            rec.add(plain.attr, 7)
            assert [s.value for r in rec for s in r.slots if s.attr] == [7]
        assert cat.lookup(plain.attr, plain.cid).cli == plain.cli
""")


def run(body, **kwargs):
    return subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(body), LIBRARY],
                          capture_output=True, text=True, timeout=300, **kwargs)


def test_without_standard_output():
    # A daemon started with >&-: descriptor 1 closed, sys.stdout None.
    r = run("""
        assert sys.stdout is None
        printing_calls()
        loud = cmdpaths.Catalogue(sys.argv[1], messages=True)
        try:
            loud.lookup((empty.number << 16) | 1)
        except LookupError:
            pass
        assert loud.last_output == MESSAGE
        print("done", file=sys.stderr)
    """, stdout=None, preexec_fn=lambda: os.close(1))
    assert (r.returncode, r.stderr) == (0, "done\n")


def test_standard_output_closed_under_a_stringio():
    r = run("""
        import io
        os.close(1)
        sys.stdout = io.StringIO()
        printing_calls()
        assert sys.stdout.getvalue() == ""
        loud = cmdpaths.Catalogue(sys.argv[1], messages=True)
        try:
            loud.lookup((empty.number << 16) | 1)
        except LookupError:
            pass
        assert sys.stdout.getvalue() == MESSAGE, repr(sys.stdout.getvalue())
        print("done", file=sys.stderr)
    """)
    assert (r.returncode, r.stderr) == (0, "done\n")


def test_fork_while_a_thread_is_inside_the_module():
    # The threads are always in a call that holds the module's lock or about
    # to take it; every child must work at once. A child that waits ends
    # itself after a while with status 3, and the forks stop there.
    r = run("""
        import multiprocessing, signal
        stop = threading.Event()
        def busy():
            while not stop.is_set():
                printing_calls()
        threads = [threading.Thread(target=busy) for _ in range(2)]
        for t in threads:
            t.start()

        def child_work(_=None):
            printing_calls()
            return cat.lookup(plain.attr, plain.cid).attr

        failed = 0
        for _ in range(30):
            pid = os.fork()
            if pid == 0:
                signal.signal(signal.SIGALRM, lambda *a: os._exit(3))
                signal.alarm(30)
                try:
                    child_work()
                    os._exit(0)
                except BaseException as e:
                    print("child:", repr(e), file=sys.stderr)
                    os._exit(1)
            _, status = os.waitpid(pid, 0)
            if status != 0:
                failed += 1
                break
        with multiprocessing.get_context("fork").Pool(3) as pool:
            for _ in range(5):
                assert pool.map_async(child_work, range(6)).get(timeout=60) == [plain.attr] * 6
        stop.set()
        for t in threads:
            t.join()
        print("failed children:", failed, file=sys.stderr)
    """)
    assert (r.returncode, r.stderr) == (0, "failed children: 0\n")


def test_another_threads_output_is_untouched():
    r = run("""
        lines = 20000
        def talk():
            for i in range(lines):
                print("line", i, flush=True)
        t = threading.Thread(target=talk)
        t.start()
        while t.is_alive():
            printing_calls()
        t.join()
    """)
    assert r.returncode == 0, r.stderr
    assert r.stdout == "".join(f"line {i}\n" for i in range(20000))
