#!/usr/bin/python3
"""The library's manual pages, made from the comments of its public header,
so that the pages and the header cannot disagree: dvp_driver.3, and one page
in section 3 per export.

Run as SCRIPT HEADER OUTPUT_DIR VERSION.

What the header's comments mean here:
- the comment at its top is the DESCRIPTION of dvp_driver(3);
- a comment whose first line is in capitals ("THREADS AND LOCKS") is a
  section of dvp_driver(3), in the header's order;
- a comment right above a struct, an enum or the StatusCallback typedef
  describes that record or constant, and a field's comment its field;
- a line "// Title ----" starts a group of exports, the title saying which
  threads may call them;
- a comment right above a DVP_EXPORT declaration is that export's page: its
  first paragraph names it, the others describe it, then the paragraphs
  "Returns:", "Errors:", "Example:" and "See also:", each required, each
  running on to the next.
In the text, "- " starts a list item and a line indented by four more
spaces is code."""
import datetime
import os
import re
import sys

SECTION_LINE = re.compile(r"^[A-Z][A-Z0-9 ,'/-]+$")
GROUP_LINE = re.compile(r"^(\S.*?)\s+-+$")
EXPORT_TAGS = ["Returns", "Errors", "Example", "See also"]
TOOL_PAGES = ["dvp-host(1)", "dvp-sim(1)"]


class HeaderError(Exception):
    pass


# Header -----------------------------------------------------------------

def comment_text(line):
    """The text of a whole-line comment, without "//" and one blank."""
    text = line[2:]
    return text[1:] if text.startswith(" ") else text


def read_header(path):
    """The header as a list of items: ("comment", lines, next code lines)."""
    with open(path, encoding="utf-8") as header:
        lines = header.read().splitlines()
    items = []
    i = 0
    while i < len(lines):
        if not lines[i].startswith("//"):
            i += 1
            continue
        block = []
        while i < len(lines) and lines[i].startswith("//"):
            block.append(comment_text(lines[i]))
            i += 1
        items.append((block, lines[i:]))
    return items


def declaration(code):
    """The code lines from the start of code to the end of its declaration."""
    taken = []
    for line in code:
        taken.append(line)
        stripped = line.split("//")[0].rstrip()
        if line.startswith("}") or (stripped.endswith(";") and not code[0].rstrip().endswith("{")):
            return taken
    raise HeaderError("a declaration without its end: " + code[0])


def fields(body):
    """(declaration, comment) of each member of a struct or enum body."""
    members = []
    for line in body[1:-1]:
        code, _, note = line.partition("//")
        code = code.strip()
        note = note.strip()
        if code:
            members.append([code.rstrip(",;"), note])
        elif note and members:
            members[-1][1] = (members[-1][1] + " " + note).strip()
    return members


def parse(path):
    page = {"description": None, "sections": [], "records": [], "exports": []}
    group = ""
    for block, code in read_header(path):
        first = block[0].strip()
        following = code[0] if code else ""
        if page["description"] is None:
            page["description"] = block
        elif len(block) == 1 and GROUP_LINE.match(first):
            group = GROUP_LINE.match(first).group(1)
        elif SECTION_LINE.match(first):
            page["sections"].append((first, block[1:]))
        elif following.startswith("DVP_EXPORT"):
            page["exports"].append(parse_export(block, declaration(code), group))
        elif re.match(r"(struct|enum) \w+|typedef ", following):
            name = re.search(r"(?:struct|enum) (\w+)|\*(\w+)\)", following)
            page["records"].append({"name": name.group(1) or name.group(2), "text": block,
                                    "code": declaration(code)})
    return page


def parse_export(block, code, group):
    prototype = " ".join(line.strip() for line in code)
    prototype = re.sub(r"\b(DVP_EXPORT|DVP_CALL)\s+", "", prototype)
    prototype = re.sub(r"\s+", " ", prototype).replace("( ", "(")
    name = re.search(r"(\w+)\(", prototype).group(1)
    paragraphs = split_paragraphs(block)
    export = {"name": name, "prototype": prototype, "group": group, "summary": None,
              "description": [], "tags": {}}
    tag = None
    for paragraph in paragraphs:
        starts = next((t for t in EXPORT_TAGS if paragraph[0].startswith(t + ":")), None)
        if starts:
            tag = starts
            rest = paragraph[0][len(tag) + 1:].strip()
            export["tags"][tag] = ([rest] if rest else []) + paragraph[1:]
        elif tag:
            # A tag's text runs on to the next tag.
            export["tags"][tag] += [""] + paragraph
        elif export["summary"] is None:
            export["summary"] = " ".join(line.strip() for line in paragraph)
        else:
            export["description"].append(paragraph)
    missing = [tag for tag in EXPORT_TAGS if tag not in export["tags"]]
    if missing or not export["description"]:
        raise HeaderError(f"{name}: its comment lacks " + ", ".join(missing or ["a description"]))
    return export


def split_paragraphs(lines):
    paragraphs, current = [], []
    for line in lines:
        if line.strip():
            current.append(line)
        elif current:
            paragraphs.append(current)
            current = []
    if current:
        paragraphs.append(current)
    return paragraphs


# roff --------------------------------------------------------------------

def escape(text, code=False):
    text = text.replace("\\", "\\e")
    if code:
        text = text.replace("-", "\\-")
    else:
        # Options and negative numbers are minus signs, hyphens in words stay.
        text = re.sub(r"(?<![\w-])-", r"\\-", text)
    return "\\&" + text if text[:1] in ".'" else text


def prose(text, names):
    """Escaped running text with page references and exports in bold."""
    text = escape(text)
    text = re.sub(r"\b([\w-]+)\((\d)\)", r"\\fB\1\\fP(\2)", text)
    if names:
        text = re.sub(r"\b(" + "|".join(names) + r")\b(?!\\fP)", r"\\fB\1\\fP", text)
    return text


def roff_block(lines, names):
    """Paragraphs, list items and code of comment text as roff lines."""
    out = []
    for paragraph in split_paragraphs(lines):
        indent = len(paragraph[0]) - len(paragraph[0].lstrip())
        out.append(".PP")
        pending = []

        def flush():
            if pending:
                out.append(prose(" ".join(pending), names))
                pending.clear()

        in_code = False
        for line in paragraph:
            depth = len(line) - len(line.lstrip()) - indent
            if depth >= 4:
                flush()
                if not in_code:
                    out += [".RS 4", ".nf"]
                    in_code = True
                out.append(escape(line[indent + 4:], code=True))
                continue
            if in_code:
                out += [".fi", ".RE"]
                in_code = False
            if line.lstrip().startswith("- "):
                flush()
                out.append(".IP \\(bu 2")
                pending.append(line.lstrip()[2:])
            else:
                pending.append(line.strip())
        flush()
        if in_code:
            out += [".fi", ".RE"]
    return out


def prototype_lines(prototype, width=72):
    """The prototype broken after commas, continuation aligned at "("."""
    if len(prototype) <= width:
        return [prototype]
    # A function pointer's arguments follow its name's parenthesis.
    opening = prototype.index(")(") + 2 if ")(" in prototype else prototype.index("(") + 1
    lines, current = [], prototype[:opening]
    for part in re.split(r"(?<=,) ", prototype[opening:]):
        if len(current) + len(part) > width and current.strip():
            lines.append(current.rstrip())
            current = " " * opening
        current += part + " "
    lines.append(current.rstrip())
    return lines


def code_block(lines):
    return [".RS 4", ".nf"] + [escape(line, code=True) for line in lines] + [".fi", ".RE"]


def title(name, version, date):
    return [f'.\\" Made from include/dvp_driver.h by man/header_to_man.py: edit the header.',
            f'.TH {name} 3 "{date}" "dvpdriver {version}" "Library Functions Manual"',
            # Identifiers are never hyphenated.
            ".nh"]


def see_also(references):
    out = [".SH SEE ALSO"]
    for i, reference in enumerate(references):
        name, section = re.match(r"(.+)\((\d)\)", reference).groups()
        out.append(f".BR {name} ({section})" + ("," if i + 1 < len(references) else ""))
    return out


def synopsis_lines(prototype):
    return [".B " + escape(line, code=True) if not line.startswith(" ")
            else ".B \"" + escape(line, code=True) + "\"" for line in prototype_lines(prototype)]


def export_page(export, names, version, date):
    name = export["name"]
    summary = export["summary"].rstrip(".")
    summary = summary[:1].lower() + summary[1:]
    out = title(name, version, date)
    out += [".SH NAME", f"{name} \\- {escape(summary)}", ".SH SYNOPSIS", ".nf",
            ".B #include <dvp_driver.h>", ".PP"]
    out += synopsis_lines(export["prototype"])
    out += [".fi", ".PP", "Link with \\fB\\-ldvpdriver\\fP "
            "(\\fBpkg\\-config \\-\\-cflags \\-\\-libs dvpdriver\\fP).", ".SH DESCRIPTION"]
    for paragraph in export["description"]:
        out += roff_block(paragraph, names)
    # "Lists: any thread ...": the threads that may call it.
    if ":" in export["group"]:
        out += [".PP", prose(export["group"] + ".", names)]
    out += [".SH RETURN VALUE"] + roff_block(sentence(export["tags"]["Returns"]), names)
    out += [".SH ERRORS"] + roff_block(sentence(export["tags"]["Errors"]), names)
    example = export["tags"]["Example"]
    depth = min(len(line) - len(line.lstrip()) for line in example if line.strip())
    out += [".SH EXAMPLES"] + code_block([line[depth:] for line in example])
    references = [word.strip(" .") for word in " ".join(export["tags"]["See also"]).split(",")]
    unknown = [word for word in references if word not in names]
    if unknown:
        raise HeaderError(f"{name}: See also names no export: " + ", ".join(unknown))
    out += see_also([f"{word}(3)" for word in references] + ["dvp_driver(3)"])
    return out


def sentence(lines):
    """The tag's text with its first letter in capitals."""
    return [lines[0][:1].upper() + lines[0][1:]] + lines[1:]


def record_entry(record, names):
    out = [".SS " + record["name"]] + roff_block(record["text"], names)
    code = record["code"]
    if code[0].startswith("typedef"):
        typedef = re.sub(r"\s+", " ", " ".join(line.strip() for line in code))
        return out + [".PP"] + code_block(prototype_lines(typedef.replace("DVP_CALL ", "")))
    members = fields(code)
    if code[0].startswith("struct"):
        layout = [f"    {field};" for field, _ in members]
        out += [".PP"] + code_block([code[0].strip()] + layout + ["};"])
    for field, note in members:
        if note:
            out += [".TP", ".B " + escape(field, code=True), prose(note, names)]
        elif code[0].startswith("enum"):
            out += [".TP", ".B " + escape(field, code=True), "\\&"]
    return out


def overview_page(page, version, date):
    names = [export["name"] for export in page["exports"]]
    records = {record["name"]: record for record in page["records"]}
    out = title("dvp_driver", version, date)
    out += [".SH NAME", "dvp_driver \\- the DVP-series PLC driver library and its host interface",
            ".SH SYNOPSIS", ".nf", ".B #include <dvp_driver.h>"]
    group = None
    for export in page["exports"]:
        if export["group"] != group:
            group = export["group"]
            out += [".PP", "/* " + escape(group.split(":")[0]) + " */"]
        out += synopsis_lines(export["prototype"])
    out += [".fi", ".PP", "Link with \\fB\\-ldvpdriver\\fP: "
            "\\fBpkg\\-config \\-\\-cflags \\-\\-libs dvpdriver\\fP, or in CMake "
            "\\fBfind_package(dvpdriver 1 CONFIG)\\fP and the target \\fBdvpdriver::dvpdriver\\fP."]
    out += [".SH DESCRIPTION"] + roff_block(page["description"][1:], names)
    out += [".SH RECORDS"]
    for record in page["records"]:
        if record["code"][0].startswith(("struct", "typedef")):
            out += record_entry(record, names)
    out += [".SH CONSTANTS"]
    for record in page["records"]:
        if record["code"][0].startswith("enum") and record["name"] != "StatusCode":
            out += record_entry(record, names)
    if "StatusCode" not in records:
        raise HeaderError("no enum StatusCode")
    status = record_entry(records["StatusCode"], names)
    out += [".SH STATUS CODES"] + status[1:]
    for heading, text in page["sections"]:
        out += [f'.SH "{heading}"'] + roff_block(text, names)
    out += [".SH FUNCTIONS"]
    group = None
    for export in page["exports"]:
        if export["group"] != group:
            group = export["group"]
            out += [".SS " + prose(group, [])]
        out += [".TP", f".BR {export['name']} (3)", prose(export["summary"], names)]
    out += see_also([f"{name}(3)" for name in names] + TOOL_PAGES)
    return out


def main():
    header, output, version = sys.argv[1:4]
    stamp = os.environ.get("SOURCE_DATE_EPOCH")
    day = (datetime.datetime.fromtimestamp(int(stamp), datetime.timezone.utc) if stamp
           else datetime.datetime.now(datetime.timezone.utc))
    date = day.strftime("%Y-%m-%d")
    try:
        page = parse(header)
        names = [export["name"] for export in page["exports"]]
        pages = {"dvp_driver": overview_page(page, version, date)}
        for export in page["exports"]:
            pages[export["name"]] = export_page(export, names, version, date)
    except HeaderError as error:
        sys.exit(f"{header}: {error}")
    os.makedirs(output, exist_ok=True)
    # No page of an export the header no longer has.
    for stale in os.listdir(output):
        if stale.endswith(".3"):
            os.remove(os.path.join(output, stale))
    for name, lines in pages.items():
        with open(os.path.join(output, name + ".3"), "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
