#!/usr/bin/python3
"""The manual pages as a reader gets them: each one rendered by man -l with
every groff warning on, none allowed; the sections each kind of page must
have; a page for every export of the library; every page a SEE ALSO names
made here; the tools' examples one a line.

Run as SCRIPT MAN_DIR EXPORTS_MAP."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

MAN_DIR, EXPORTS_MAP = sys.argv[1:3]
HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = os.path.join(HERE, "..", "include", "dvp_driver.h")
EXPORT_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "RETURN VALUE", "ERRORS", "EXAMPLES",
                   "SEE ALSO"]
OVERVIEW_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "RECORDS", "STATUS CODES",
                     "THREADS AND LOCKS", "THE HOST'S DUTIES ON THE LINK", "FUNCTIONS",
                     "SEE ALSO"]
TOOL_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "OUTPUT", "FILES",
                 "EXAMPLES", "SEE ALSO"]
TOOLS = ["dvp-host", "dvp-sim"]


def pages():
    found = {}
    for section in ["man1", "man3"]:
        folder = os.path.join(MAN_DIR, section)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if re.fullmatch(r".+\.[13]", name):
                found[name] = os.path.join(folder, name)
    return found


def render(path):
    """The page as man -l shows it at 80 columns, and what groff warned."""
    environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    done = subprocess.run(["man", "--warnings=w", "--encoding=UTF-8", "-l", path],
                          capture_output=True, text=True, env=environment, timeout=60)
    # Without a terminal man still marks bold and underline with backspaces.
    text = re.sub(r".\x08", "", done.stdout)
    return done.returncode, text, done.stderr


def sections(text):
    """Section heading -> its lines, from the rendered page."""
    found, current = {}, None
    lines = text.strip().splitlines()
    # Without the header and footer lines, which name the page itself.
    for line in lines[1:-1]:
        if re.fullmatch(r"[A-Z][A-Z0-9 ,'/-]*", line):
            current = found.setdefault(line, [])
        elif current is not None:
            current.append(line)
    return found


def indent(line):
    return len(line) - len(line.lstrip()) if line.strip() else -1


def exports():
    with open(EXPORTS_MAP) as script:
        text = script.read()
    return re.findall(r"^\s+(\w+);", text, re.M)


class ManPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pages = pages()
        cls.rendered = {name: render(path) for name, path in cls.pages.items()}

    def test_every_page_renders_without_a_warning(self):
        self.assertTrue(self.rendered)
        for name, (status, text, warnings) in self.rendered.items():
            with self.subTest(page=name):
                self.assertEqual((status, warnings), (0, ""))
                self.assertTrue(text.strip())
                # Code and examples too fit an 80-column terminal.
                self.assertEqual([line for line in text.splitlines() if len(line) > 80], [])

    def test_no_item_runs_into_its_text(self):
        # A --help line whose text begins with "--", or that leaves one
        # blank after its item, becomes an item of several lines.
        for name, (_, text, _) in self.rendered.items():
            with self.subTest(page=name):
                lines = text.splitlines()
                broken = [lines[i - 2].strip() for i in range(2, len(lines))
                          if indent(lines[i]) == 14 and indent(lines[i - 1]) == 7
                          and indent(lines[i - 2]) == 7]
                self.assertEqual(broken, [])

    def test_every_export_has_its_page(self):
        names = exports()
        self.assertIn("DataCom", names)
        for name in names:
            with self.subTest(export=name):
                self.assertIn(name + ".3", self.pages)
                found = sections(self.rendered[name + ".3"][1])
                self.assertEqual([s for s in EXPORT_SECTIONS if s not in found], [])
                self.assertIn(name + "(", "\n".join(found["SYNOPSIS"]))
                self.assertTrue("".join(found["EXAMPLES"]).strip())

    def test_the_overview_and_the_tools_have_their_sections(self):
        for page, wanted in [("dvp_driver.3", OVERVIEW_SECTIONS)] + [
                (tool + ".1", TOOL_SECTIONS) for tool in TOOLS]:
            with self.subTest(page=page):
                found = sections(self.rendered[page][1])
                self.assertEqual([s for s in wanted if s not in found], [])

    def test_every_see_also_names_a_page_made_here(self):
        made = {re.sub(r"\.(\d)$", r"(\1)", name) for name in self.pages}
        for name, (_, text, _) in self.rendered.items():
            with self.subTest(page=name):
                named = re.findall(r"([\w-]+\(\d\))", " ".join(sections(text)["SEE ALSO"]))
                self.assertTrue(named)
                self.assertEqual([page for page in named if page not in made], [])

    def test_the_tools_examples_stand_one_a_line(self):
        for tool in TOOLS:
            with self.subTest(tool=tool):
                lines = sections(self.rendered[tool + ".1"][1])["EXAMPLES"]
                commands = [line.strip() for line in lines if tool + " -" in line]
                self.assertGreaterEqual(len(commands), 3)
                for command in commands:
                    self.assertTrue(command.startswith(tool + " "), command)
                    self.assertEqual(command.count(tool + " "), 1, command)

    def test_an_export_comment_without_its_paragraphs_stops_the_pages(self):
        with open(HEADER, encoding="utf-8") as header:
            text = header.read()
        cuts = ["// Errors:", "// Example:", "// See also: GetRegisterData, ReCreatReadVarList"]
        for cut in cuts:
            with self.subTest(cut=cut), tempfile.TemporaryDirectory() as scratch:
                self.assertIn(cut, text)
                broken = os.path.join(scratch, "dvp_driver.h")
                with open(broken, "w", encoding="utf-8") as out:
                    out.write(text.replace(cut, "//", 1))
                done = subprocess.run([sys.executable, os.path.join(HERE, "header_to_man.py"),
                                       broken, scratch, "0"], capture_output=True, text=True)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("lacks", done.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
