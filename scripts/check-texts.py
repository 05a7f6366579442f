#!/usr/bin/env python3
"""Fails on an operator text that cannot reach the catalogue.

Reads every C++ file below the given folders and reports, with file and line:
  - a sentence-like string literal (a capital letter, then words and spaces)
    that is neither the text argument of an extraction keyword, nor inside a
    log call, nor declared as not for the operator (Verbatim(...), a
    static_assert, or a line of the exemption file);
  - a literal in another argument of an extraction keyword than the one the
    extraction reads (Tr(translate, "text") where only Tr's first is read);
  - a lookup of a text built at run time by concatenation (_(a + "b"),
    wxGetTranslation(x + y)) and a literal looked up by wxGetTranslation,
    which the extraction never reads.

The extraction keywords and their argument numbers are read from the
xgettext call of po/CMakeLists.txt, so the check and the template agree.

usage: check-texts.py [--root DIR] [--exemptions FILE] [--expect-marked] PATH...
  --expect-marked: the files carry "// text-check: <kind>" on each line that
                   must be reported and nothing else may be (the check's own test).
"""
import argparse
import os
import re
import sys

# Calls whose texts go to the log (or a debugging trace), never to the operator.
LOG_CALLS = {
    "LogMessage", "LogMessageV", "LogPrintf", "Log", "LogZ", "LogFailure", "LogMessageOut", "LinkLog",
    "wxLogDebug", "wxLogTrace", "wxLogVerbose", "wxLogSysError", "wxLogError", "wxLogWarning",
    "wxLogMessage", "wxLogInfo", "wxLogStatus",
}
# Declared as not for the operator where it is written.
NOT_FOR_OPERATOR = {"Verbatim", "static_assert", "assert", "Assert", "NetworkAssert", "ConsistencyCheck", "wxASSERT", "wxASSERT_MSG", "wxFAIL_MSG",
                    "wxCHECK_MSG", "wxCHECK_RET", "DZ_EXPECTS",
                    # a fault of the program's own logic, never the operator's
                    "invalid_argument", "logic_error", "out_of_range", "length_error", "domain_error"}
# Lookups whose argument is a text already marked elsewhere; they must not be
# handed a text built at run time, nor a literal the extraction never reads.
LOOKUPS = {"wxGetTranslation"}

SENTENCE = re.compile(r"^[A-Z][A-Za-z']*(?:[ ,.:;!?()\-/]+[A-Za-z%][A-Za-z'%]*)+[\s\S]*$")
WORD = re.compile(r"[A-Za-z]{2,}")


def keywords_from(cmake_file, root):
    """The extraction keywords, name -> argument number (1-based) of the text,
    from the xgettext calls of the catalogue's CMakeLists.txt: those of a call
    over the list of sources for every file, those of a call over named files
    for those files alone. Returns (everywhere, {file: keywords})."""
    text = open(cmake_file, encoding="utf-8").read()
    everywhere, per_file = {}, {}
    for call in re.findall(r"COMMAND\s+\$\{DZ_XGETTEXT\}(.*?)(?=\n\s*(?:COMMAND|DEPENDS|COMMENT)\b)", text, re.S):
        found = {}
        for keyword in re.findall(r"--keyword=([A-Za-z_]\w*(?::[0-9c,]+)?)", call):
            name, _, args = keyword.partition(":")
            number = next((int(p) for p in args.split(",") if p.isdigit()), 1)
            found.setdefault(name, number)
        if "--files-from" in call:
            everywhere.update(found)
            continue
        for named in re.findall(r"\$\{PROJECT_SOURCE_DIR\}/(\S+)", call):
            per_file[os.path.normpath(os.path.join(root, named))] = found
    if not everywhere:
        sys.exit(f"{cmake_file}: no xgettext call over the sources found")
    return everywhere, per_file


def is_sentence(text):
    """Words and spaces: a capital letter and a word in lower case beside it,
    or a value's place and three words in lower case ("%c=%1.3f is above ...")."""
    if " " not in text:
        return False
    words = WORD.findall(text)
    lower = [w for w in words if w.islower()]
    if SENTENCE.match(text) and len(words) >= 2:
        return bool(lower) or words[0][1:].islower()
    return text.startswith("%") and len(lower) >= 3


class Token:
    __slots__ = ("kind", "text", "line", "value")

    def __init__(self, kind, text, line, value=None):
        self.kind, self.text, self.line, self.value = kind, text, line, value


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", "'": "'", '"': '"', "a": "\a", "b": "\b",
           "f": "\f", "v": "\v", "?": "?"}


def unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            n = body[i + 1]
            if n == "x":
                j = i + 2
                while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                    j += 1
                out.append(chr(int(body[i + 2:j] or "0", 16) & 0xFF))
                i = j
                continue
            if n in "01234567":
                j = i + 1
                while j < len(body) and j < i + 4 and body[j] in "01234567":
                    j += 1
                out.append(chr(int(body[i + 1:j], 8)))
                i = j
                continue
            out.append(ESCAPES.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def tokenize(source):
    tokens = []
    i, line, n = 0, 1, len(source)
    at_line_start = True
    while i < n:
        c = source[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "\\" and i + 1 < n and source[i + 1] == "\n":
            i += 2
            line += 1
            continue
        if source.startswith("//", i):
            end = source.find("\n", i)
            end = n if end < 0 else end
            tokens.append(Token("comment", source[i:end], line))
            i = end
            continue
        if source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += source.count("\n", i, end)
            i = end
            continue
        if c == "#" and at_line_start:
            # A directive: #include names a file, #error and #pragma say nothing to the operator.
            m = re.match(r"#\s*(include|error|warning|pragma|line)\b", source[i:i + 40])
            if m:
                end = i
                while True:
                    end = source.find("\n", end)
                    if end < 0:
                        end = n
                        break
                    if source[end - 1] == "\\":
                        end += 1
                        line += 1
                        continue
                    break
                i = end
                continue
            tokens.append(Token("punct", "#", line))
            i += 1
            at_line_start = False
            continue
        at_line_start = False
        m = re.match(r'(u8|u|U|L)?R"([^(\s]{0,16})\(', source[i:i + 24])
        if m:
            close = ")" + m.group(2) + '"'
            start = i + m.end()
            end = source.find(close, start)
            end = n if end < 0 else end
            tokens.append(Token("string", source[i:end + len(close)], line, source[start:end]))
            line += source.count("\n", i, end)
            i = end + len(close)
            continue
        m = re.match(r'(u8|u|U|L)?"', source[i:i + 3])
        if m:
            j = i + m.end()
            while j < n and source[j] != '"':
                if source[j] == "\\":
                    j += 1
                if j < n and source[j] == "\n":
                    break
                j += 1
            tokens.append(Token("string", source[i:j + 1], line, unescape(source[i + m.end():j])))
            i = j + 1
            continue
        m = re.match(r"(u8|u|U|L)?'", source[i:i + 3])
        if m and not (tokens and tokens[-1].kind == "number"):
            j = i + m.end()
            while j < n and source[j] != "'":
                if source[j] == "\\":
                    j += 1
                j += 1
            tokens.append(Token("char", source[i:j + 1], line))
            i = j + 1
            continue
        m = re.match(r"[A-Za-z_]\w*", source[i:i + 256])
        if m:
            tokens.append(Token("ident", m.group(0), line))
            i += m.end()
            continue
        m = re.match(r"(\.?\d)(?:[\w.']|[eEpP][+-])*", source[i:i + 64])
        if m:
            tokens.append(Token("number", m.group(0), line))
            i += m.end()
            continue
        m = re.match(r"::|->|\+\+|--|<<=|>>=|<=>|[-+*/%&|^!=<>]=|&&|\|\|", source[i:i + 3])
        if m:
            tokens.append(Token("punct", m.group(0), line))
            i += m.end()
            continue
        tokens.append(Token("punct", c, line))
        i += 1
    return tokens


def join_literals(tokens):
    """Adjacent literals form one text, as the compiler and the extraction read them."""
    out = []
    for t in tokens:
        if t.kind == "comment":
            out.append(t)
            continue
        if t.kind == "string":
            prev = next((p for p in reversed(out) if p.kind != "comment"), None)
            if prev is not None and prev.kind == "string":
                prev.value += t.value
                continue
        out.append(t)
    return out


class Frame:
    __slots__ = ("name", "arg", "open", "parts", "literal_args")

    def __init__(self, name, open_char):
        self.name, self.open, self.arg = name, open_char, 1
        self.parts = [[]]  # the tokens of each argument
        self.literal_args = []


def scan(path, text, keywords, exempt):
    """Yields (line, kind, message) for each finding of one file."""
    tokens = join_literals(tokenize(text))
    stack = []
    prev_ident = None
    findings = []

    def enclosing_names():
        return [f.name for f in stack if f.open == "("]

    def innermost_call():
        for f in reversed(stack):
            if f.open == "(":
                return f
            if f.open != "(":
                return None
        return None

    for idx, t in enumerate(tokens):
        if t.kind == "comment":
            continue
        closing = t.kind == "punct" and t.text in ")]}"
        if stack and not closing and not (t.kind == "punct" and t.text == ","):
            stack[-1].parts[-1].append(t)
        if t.kind == "punct" and t.text in "([{":
            name = prev_ident if t.text == "(" else None
            stack.append(Frame(name, t.text))
            prev_ident = None
            continue
        if t.kind == "punct" and t.text in ")]}":
            if stack:
                frame = stack.pop()
                check_call(path, frame, keywords, findings)
                if stack:
                    stack[-1].parts[-1].append(t)
            prev_ident = None
            continue
        if t.kind == "punct" and t.text == "," and stack:
            stack[-1].arg += 1
            stack[-1].parts.append([])
            prev_ident = None
            continue
        if t.kind == "ident":
            prev_ident = t.text
            continue
        if t.kind == "punct" and t.text == "::":
            continue
        if t.kind == "punct" and t.text in ("<", ">") and prev_ident:
            # template arguments between the name and its call
            continue
        prev_ident = None
        if t.kind != "string" or not is_sentence(t.value):
            continue
        names = enclosing_names()
        call = innermost_call()
        if call is not None and call.name in keywords:
            if call.arg != keywords[call.name]:
                findings.append((t.line, "argument",
                                 f'"{short(t.value)}" is argument {call.arg} of {call.name}(), whose text '
                                 f"the extraction reads from argument {keywords[call.name]}"))
            continue
        if any(n in LOG_CALLS or n in NOT_FOR_OPERATOR for n in names if n):
            continue
        if call is not None and call.name in LOOKUPS:
            continue  # the lookup's own finding names it
        if (path, t.value) in exempt or (path, "*") in exempt:
            continue
        findings.append((t.line, "unmarked", f'operator text not marked for the catalogue: "{short(t.value)}"'))
    return findings


def check_call(path, frame, keywords, findings):
    if frame.open != "(" or not frame.name:
        return
    if frame.name in LOOKUPS or frame.name in keywords:
        first = frame.parts[0] if frame.parts else []
        if frame.name in keywords:
            number = keywords[frame.name]
            first = frame.parts[number - 1] if len(frame.parts) >= number else []
        if any(t.kind == "punct" and t.text == "+" for t in first) and any(
                t.kind in ("string", "ident") for t in first):
            line = first[0].line if first else 0
            findings.append((line, "built", f"{frame.name}() looks up a text built at run time: look up the "
                                            "marked text, then put the values in"))
        elif frame.name in LOOKUPS and len(first) == 1 and first[0].kind == "string":
            findings.append((first[0].line, "lookup", f'{frame.name}("{short(first[0].value)}") never reaches '
                                                      "the template: mark the literal with _()"))


def short(text):
    text = text.replace("\n", "\\n")
    return text if len(text) <= 60 else text[:57] + "..."


def read_exemptions(path, root):
    exempt = set()
    if not path or not os.path.exists(path):
        return exempt
    for raw in open(path, encoding="utf-8"):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        # <file> "<literal>"  reason     or     <file> *  reason
        m = re.match(r'(\S+)\s+(?:"((?:[^"\\]|\\.)*)"|(\*))\s+\S', line)
        if not m:
            sys.exit(f"{path}: an exemption needs a file, a literal or *, and a reason: {line}")
        exempt.add((os.path.normpath(os.path.join(root, m.group(1))), unescape(m.group(2)) if m.group(2) is not None else "*"))
    return exempt


def sources(paths):
    for p in paths:
        if os.path.isfile(p):
            yield p
            continue
        for folder, dirs, files in os.walk(p):
            dirs.sort()
            for f in sorted(files):
                if f.endswith((".cpp", ".h", ".hpp", ".cc", ".cxx")):
                    yield os.path.join(folder, f)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("paths", nargs="+")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--exemptions")
    parser.add_argument("--expect-marked", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    everywhere, per_file = keywords_from(os.path.join(root, "po", "CMakeLists.txt"), root)
    exemptions = args.exemptions or os.path.join(root, "po", "not-for-the-operator.txt")
    exempt = read_exemptions(exemptions, root)
    failures = 0
    files = 0
    for path in sources(args.paths):
        files += 1
        path = os.path.normpath(os.path.abspath(path))
        text = open(path, encoding="utf-8", errors="replace").read()
        found = scan(path, text, per_file.get(path, everywhere), exempt)
        shown = os.path.relpath(path, root)
        if args.expect_marked:
            lines = text.split("\n")
            wanted = {}
            for number, content in enumerate(lines, 1):
                m = re.search(r"//\s*text-check:\s*(\w+)", content)
                if m:
                    wanted[number] = m.group(1)
            got = {}
            for line, kind, _ in found:
                got.setdefault(line, kind)
            for line in sorted(set(wanted) | set(got)):
                if wanted.get(line) != got.get(line):
                    failures += 1
                    print(f"{shown}:{line}: expected {wanted.get(line, 'nothing')}, found {got.get(line, 'nothing')}")
            continue
        for line, _, message in found:
            failures += 1
            print(f"{shown}:{line}: {message}")
    if files == 0:
        print("no source files found")
        return 2
    if failures:
        if not args.expect_marked:
            print(f"{failures} text(s) the catalogue cannot reach. Mark an operator text where it is written "
                  "(_(), wxTRANSLATE(), TextMark(), TrUtf8()), or declare a text nobody reads in the window with "
                  "Verbatim() or a line of po/not-for-the-operator.txt, with its reason.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
