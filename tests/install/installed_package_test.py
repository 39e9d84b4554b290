#!/usr/bin/python3
"""The installed driver as an integrator meets it: cmake --install into a
folder of the test's own; the example host built from that installation with
find_package and with pkg-config, run against the installed dvp-sim; the
installed dvp-host finding its versioned library; the Qt-major guard.

Run as SCRIPT CMAKE BUILD_DIR SOURCE_DIR QT_MAJOR OTHER_QT_MAJOR."""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

CMAKE, BUILD, SOURCE, QT_MAJOR, OTHER_QT_MAJOR = sys.argv[1:6]
STEP_TIMEOUT_S = 240

sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from e2e_support import ScriptedPeer, ascii_frame  # noqa: E402


class SpoilingStation:
    """Station 1 of registers and coils that spoils the checksum of two
    replies in every six: a spoiled request is answered at its second resend,
    and the four good replies between complete a pass of the example's two
    blocks. Counted across requests, the second pair would give a job up."""

    def __init__(self):
        self.registers = {}
        self.replies = 0

    def __call__(self, connection, request):
        message = bytes.fromhex(request[1:-4].decode())
        address, count = int.from_bytes(message[2:4], "big"), int.from_bytes(message[4:6], "big")
        if message[1] == 0x10:
            for i in range(count):
                self.registers[address + i] = message[7 + 2 * i:9 + 2 * i]
            answer = ascii_frame(message[:6])
        elif message[1] == 0x03:
            data = b"".join(self.registers.get(address + i, b"\0\0") for i in range(count))
            answer = ascii_frame([message[0], 0x03, len(data), *data])
        else:  # coils: all off
            answer = ascii_frame([message[0], message[1], (count + 7) // 8, *bytes((count + 7) // 8)])
        self.replies += 1
        if self.replies % 6 in (1, 2):
            answer = answer[:-3] + (b"0" if answer[-3:-2] != b"0" else b"1") + answer[-2:]
        connection.sendall(answer)


def run(arguments, **options):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=STEP_TIMEOUT_S,
                          **options)


class InstalledPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="dvp-install-")
        cls.prefix = os.path.join(cls.scratch.name, "prefix")
        done = run([CMAKE, "--install", BUILD, "--prefix", cls.prefix])
        if done.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + done.stdout + done.stderr)
        cls.bin = os.path.join(cls.prefix, "bin")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def configure(self, source, *options):
        build = tempfile.mkdtemp(dir=self.scratch.name)
        done = run([CMAKE, "-S", source, "-B", build, "-G", "Ninja",
                    f"-DCMAKE_PREFIX_PATH={self.prefix}", *options])
        return build, done

    def start_sim(self):
        sim = subprocess.Popen([os.path.join(self.bin, "dvp-sim"), "--tcp", "127.0.0.1:0",
                                "--set", "D100=7", "--set", "D103=65535", "--set", "M1=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(sim.communicate, timeout=STEP_TIMEOUT_S)
        self.addCleanup(sim.terminate)
        found = re.search(r"listening on [^ ]+:(\d+),", sim.stdout.readline())
        self.assertIsNotNone(found, "dvp-sim did not start")
        return found.group(1)

    def assertExampleTalksToSim(self, example):
        port = self.start_sim()
        done = run([example, "127.0.0.1", port])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        lines = done.stdout.splitlines()
        for line in ["D100 = 7", "D103 = 65535", "M0 = 0", "M1 = 1", "after writing: D100 = 1234"]:
            self.assertIn(line, lines)
        # The write reached the PLC, and the installed dvp-host loads the
        # library from the installation's library folder by its versioned name.
        host = run([os.path.join(self.bin, "dvp-host"), "--tcp", f"127.0.0.1:{port}",
                    "read", "D100"])
        self.assertEqual((host.returncode, host.stdout), (0, "D100 = 1234\n"), host.stderr)

    def assertExampleRidesOutSpoiledReplies(self, example):
        # Failures far apart never add up to a job given up: the example
        # counts its retries afresh after every accepted reply.
        station = SpoilingStation()
        peer = ScriptedPeer(station)
        self.addCleanup(peer.close)
        done = run([example, "127.0.0.1", str(peer.port)])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("after writing: D100 = 1234", done.stdout.splitlines())
        self.assertNotIn("failed with status", done.stderr)
        self.assertGreater(station.replies, 8)

    def test_layout(self):
        libraries = os.listdir(os.path.join(self.prefix, "lib"))
        self.assertIn("libdvpdriver.so.1", libraries)
        self.assertTrue(os.path.islink(os.path.join(self.prefix, "lib", "libdvpdriver.so")))
        soname = run(["readelf", "-d", os.path.join(self.prefix, "lib", "libdvpdriver.so.1")])
        self.assertIn("Library soname: [libdvpdriver.so.1]", soname.stdout)
        for tool in ["dvp-host", "dvp-sim"]:
            with open(os.path.join(self.prefix, "share", "man", "man1", tool + ".1")) as page:
                text = page.read()
            self.assertIn(f'.TH {tool.upper()} "1"', text)
            self.assertIn("--tcp", text.replace("\\-", "-"))
        pages = os.listdir(os.path.join(self.prefix, "share", "man", "man3"))
        for page in ["dvp_driver.3", "DataCom.3", "SetRegisterData.3"]:
            self.assertIn(page, pages)
        # The example the header points to.
        self.assertTrue(os.path.isfile(os.path.join(
            self.prefix, "share", "doc", "dvpdriver", "examples", "host", "main.cpp")))

    def test_example_host_built_with_find_package(self):
        build, done = self.configure(os.path.join(SOURCE, "examples", "host"))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        done = run([CMAKE, "--build", build])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertExampleTalksToSim(os.path.join(build, "dvp_host_example"))
        self.assertExampleRidesOutSpoiledReplies(os.path.join(build, "dvp_host_example"))

    def test_example_host_built_with_pkg_config(self):
        environment = dict(os.environ, PKG_CONFIG_PATH=os.path.join(self.prefix, "lib", "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "dvpdriver", f"Qt{QT_MAJOR}Network"],
                    env=environment)
        self.assertEqual(flags.returncode, 0, flags.stderr)
        example = os.path.join(self.scratch.name, "example_pkg_config")
        compiler = shlex.split(os.environ.get("CXX", "c++"))
        done = run([*compiler, "-std=c++17", "-fPIC", "-o", example,
                    os.path.join(SOURCE, "examples", "host", "main.cpp"),
                    *shlex.split(flags.stdout),
                    "-Wl,-rpath," + os.path.join(self.prefix, "lib")])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertExampleTalksToSim(example)

    def test_header_refuses_the_other_qt_major_without_cmake(self):
        environment = dict(os.environ, PKG_CONFIG_PATH=os.path.join(self.prefix, "lib", "pkgconfig"))
        version = run(["pkg-config", "--modversion", "dvpdriver"], env=environment).stdout.strip()
        program = os.path.join(self.scratch.name, "qt_guard.cpp")
        with open(program, "w") as source:
            source.write("#include <dvp_driver.h>\n"
                         "#include <cstring>\n"
                         f"static_assert(DVP_DRIVER_QT_MAJOR == {QT_MAJOR}, \"built with\");\n"
                         "int main() { return std::strcmp(DVP_DRIVER_VERSION_STRING, "
                         f"\"{version}\") == 0 ? QueryFinishFlag() : 2; }}\n")
        installed = ["-I" + os.path.join(self.prefix, "include")]
        # (Qt of the program, how it finds the driver, whether it compiles)
        cases = [(QT_MAJOR, "-I", True), (OTHER_QT_MAJOR, "-I", False),
                 (OTHER_QT_MAJOR, "pkg-config", False)]
        compiler = shlex.split(os.environ.get("CXX", "c++"))
        for qt, how, compiles in cases:
            with self.subTest(qt=qt, how=how):
                packages = [f"Qt{qt}Core"] + (["dvpdriver"] if how == "pkg-config" else [])
                flags = run(["pkg-config", "--cflags", *packages], env=environment)
                self.assertEqual(flags.returncode, 0, flags.stderr)
                extra = installed if how == "-I" else []
                done = run([*compiler, "-std=c++17", "-fPIC", "-fsyntax-only", program,
                            *shlex.split(flags.stdout), *extra])
                if compiles:
                    self.assertEqual(done.returncode, 0, done.stderr)
                else:
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(f"dvpdriver was built with Qt {QT_MAJOR}, but this program "
                                  f"is compiled against Qt {OTHER_QT_MAJOR}", done.stderr)
        # Without the configured header, as a copy of the source tree's alone, it
        # refuses; the library's own build, which says so, compiles it under either Qt.
        with open(program, "w") as source:
            source.write("#include <dvp_driver.h>\nint main() { return QueryFinishFlag(); }\n")
        for qt in [QT_MAJOR, OTHER_QT_MAJOR]:
            for source_tree in [False, True]:
                with self.subTest(qt=qt, how="source tree", defined=source_tree):
                    flags = run(["pkg-config", "--cflags", f"Qt{qt}Core"])
                    done = run([*compiler, "-std=c++17", "-fPIC", "-fsyntax-only", program,
                                *shlex.split(flags.stdout), "-I" + os.path.join(SOURCE, "include"),
                                *(["-DDVP_DRIVER_SOURCE_TREE"] if source_tree else [])])
                    if source_tree:
                        self.assertEqual(done.returncode, 0, done.stderr)
                    else:
                        self.assertNotEqual(done.returncode, 0)
                        self.assertIn("dvp_driver.h needs dvp_driver_config.h beside it",
                                      done.stderr)

    def test_consumer_on_the_other_qt_major_is_refused(self):
        consumer = os.path.join(SOURCE, "tests", "install", "other_qt_consumer")
        refusal = f"was built with Qt {QT_MAJOR}, but this project uses Qt {OTHER_QT_MAJOR}"
        # Found after a Qt 5 package, Qt 6 stops on its own at the versionless
        # Qt::Core that Qt 5 defined, before the package's deferred check runs.
        late_refusal = refusal if QT_MAJOR == "6" else "Targets Defined: Qt::Core"
        for qt_first, message in [("ON", refusal), ("OFF", late_refusal)]:
            with self.subTest(qt_first=qt_first):
                _, done = self.configure(consumer, f"-DDVP_OTHER_QT_MAJOR={OTHER_QT_MAJOR}",
                                         f"-DDVP_FIND_QT_FIRST={qt_first}")
                self.assertNotEqual(done.returncode, 0, done.stdout)
                self.assertIn(message, " ".join(done.stderr.split()))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[6:])
