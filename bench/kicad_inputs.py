"""The KiCad inputs of the benchmark, written by the benchmark itself: real
netlists scaled up (every component and net repeated under new names, so the
copies are one larger design), and pathological but valid files, each with
the same design in JSON where there is one to compare with."""
import json
import os
import re
import sys


def _list_end(text, start):
    """The offset just past the s-expression list that opens at `start`."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError("unclosed list")


def _children(text, start, end):
    """The spans of the lists directly inside the list at [start, end)."""
    spans = []
    i = text.index("(", start + 1)
    while 0 <= i < end - 1:
        stop = _list_end(text, i)
        spans.append((i, stop))
        i = text.find("(", stop, end - 1)
    return spans


def _section(text, keyword):
    """The span of the top-level section `(keyword ...)` of an export."""
    at = text.index("\n  (" + keyword) + 3
    return at, _list_end(text, at)


def _renamed(suffix):
    def rename(match):
        return match.group(1) + match.group(2) + suffix + match.group(3)
    return rename


def _repeated(comps, nets, copies, comp_copy, net_copy):
    """Every component and every net `copies` times, copy k of each made by
    comp_copy(text, k) and net_copy(text, k)."""
    return ([comp_copy(c, k) for k in range(copies) for c in comps],
            [net_copy(n, k) for k in range(copies) for n in nets])


def _suffix(k):
    return f"_c{k}" if k else ""


def scale_sexpr(source, copies, path):
    """`source` with every component and net repeated `copies` times; copy k
    has "_ck" after every reference and net name, and net codes moved on."""
    text = open(source, encoding="utf-8").read()
    comps_at, comps_end = _section(text, "components")
    nets_at, nets_end = _section(text, "nets")
    comps = [text[a:b] for a, b in _children(text, comps_at, comps_end)]
    nets = [text[a:b] for a, b in _children(text, nets_at, nets_end)]
    top = max(int(c) for c in re.findall(r'\(code "(\d+)"\)', text[nets_at:nets_end])) + 1
    ref = re.compile(r'(\(ref ")((?:[^"\\]|\\.)*)(")')
    name = re.compile(r'(\(name ")((?:[^"\\]|\\.)*)(")')
    code = re.compile(r'\(code "(\d+)"\)')

    def net_copy(n, k):
        n = code.sub(lambda m: f'(code "{int(m.group(1)) + k * top}")', n, count=1)
        n = name.sub(_renamed(_suffix(k)), n, count=1)
        return ref.sub(_renamed(_suffix(k)), n)

    out_comps, out_nets = _repeated(comps, nets, copies, lambda c, k: ref.sub(_renamed(_suffix(k)), c, count=1),
                                    net_copy)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:comps_at] + "(components\n    " + "\n    ".join(out_comps) + ")")
        f.write(text[comps_end:nets_at] + "(nets\n    " + "\n    ".join(out_nets) + ")")
        f.write(text[nets_end:])


def _xml_section(text, tag):
    start = text.index(f"<{tag}>")
    end = text.index(f"</{tag}>", start) + len(f"</{tag}>")
    return start, end


def scale_xml(source, copies, path):
    """The same for KiCad's XML form."""
    text = open(source, encoding="utf-8").read()
    comps_at, comps_end = _xml_section(text, "components")
    nets_at, nets_end = _xml_section(text, "nets")
    comps = re.findall(r"<comp .*?</comp>", text[comps_at:comps_end], re.S)
    nets = re.findall(r"<net .*?</net>", text[nets_at:nets_end], re.S)
    top = max(int(c) for c in re.findall(r'<net code="(\d+)"', text[nets_at:nets_end])) + 1
    ref = re.compile(r'( ref=")([^"]*)(")')
    net = re.compile(r'<net code="(\d+)" name="([^"]*)"')

    def net_copy(n, k):
        n = net.sub(lambda m: f'<net code="{int(m.group(1)) + k * top}" name="{m.group(2)}{_suffix(k)}"', n, count=1)
        return ref.sub(_renamed(_suffix(k)), n)

    out_comps, out_nets = _repeated(comps, nets, copies, lambda c, k: ref.sub(_renamed(_suffix(k)), c, count=1),
                                    net_copy)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:comps_at] + "<components>\n    " + "\n    ".join(out_comps) + "\n  </components>")
        f.write(text[comps_end:nets_at] + "<nets>\n    " + "\n    ".join(out_nets) + "\n  </nets>")
        f.write(text[nets_end:])


def _write(path, pieces):
    with open(path, "w", encoding="utf-8") as f:
        for piece in pieces:
            f.write(piece)


def many_fields(count, work):
    """One component with `count` fields of different names, in both KiCad
    forms and in JSON."""
    sexpr = os.path.join(work, f"fields-{count}.net")
    _write(sexpr, ['(export (version "E")\n  (components\n    (comp (ref "R1") (value "1k")\n      (fields\n']
           + [f'        (field (name "F{i}") "v{i}")\n' for i in range(count)]
           + ["))))\n"])
    xml = os.path.join(work, f"fields-{count}.xml")
    _write(xml, ['<?xml version="1.0" encoding="UTF-8"?>\n<export version="E">\n  <components>\n'
                 '    <comp ref="R1">\n      <value>1k</value>\n      <fields>\n']
           + [f'        <field name="F{i}">v{i}</field>\n' for i in range(count)]
           + ["      </fields>\n    </comp>\n  </components>\n</export>\n"])
    js = os.path.join(work, f"fields-{count}.json")
    _write(js, ['{"components": [{"reference": "R1", "device": "1k", "type": "", "properties": {\n']
           + [f'"F{i}": "v{i}"' + (",\n" if i + 1 < count else "\n") for i in range(count)]
           + ["}}], \"nets\": []}\n"])
    return sexpr, xml, js


def bare_atoms(megabytes, work):
    """An s-expression netlist of `megabytes` MB, almost all of it bare atoms
    in one list."""
    path = os.path.join(work, f"atoms-{megabytes}.net")
    line = "a " * 49 + "a\n"
    _write(path, ['(export (version "E")\n  (design\n'] + [line] * (megabytes * 10**6 // len(line)) + ["))\n"])
    return path


def nets_of_one_name(count, work):
    """`count` nets all named "N", one pin each, as an s-expression netlist,
    as XML and as JSON."""
    sexpr = os.path.join(work, f"nets-{count}.net")
    _write(sexpr, ['(export (version "E")\n  (nets\n']
           + [f'    (net (code "{i + 1}") (name "N")\n      (node (ref "R{i}") (pin "1") (pintype "passive")))\n'
              for i in range(count)]
           + ["))\n"])
    xml = os.path.join(work, f"nets-{count}.xml")
    _write(xml, ['<?xml version="1.0" encoding="UTF-8"?>\n<export version="E">\n  <nets>\n']
           + [f'    <net code="{i + 1}" name="N">\n      <node ref="R{i}" pin="1" pintype="passive"/>\n    </net>\n'
              for i in range(count)]
           + ["  </nets>\n</export>\n"])
    js = os.path.join(work, f"nets-{count}.json")
    _write(js, ['{"components": [], "nets": [\n']
           + [json.dumps({"name": "N", "kind": "L", "number": i + 1, "pins": [{"reference": f"R{i}", "number": "1"}]})
              + (",\n" if i + 1 < count else "\n") for i in range(count)]
           + ["]}\n"])
    return sexpr, xml, js


def tiny_components(megabytes, work):
    """`megabytes` MB of the smallest components each form can write, one a
    line: "(comp)" in an s-expression netlist, "<comp/>" in XML."""
    sexpr = os.path.join(work, f"tiny-{megabytes}.net")
    line = "(comp)\n"
    count = megabytes * 10**6 // len(line)
    _write(sexpr, ['(export (version "E")\n(components\n'] + [line] * count + ["))\n"])
    xml = os.path.join(work, f"tiny-{megabytes}.xml")
    line = "<comp/>\n"
    count = megabytes * 10**6 // len(line)
    _write(xml, ['<?xml version="1.0" encoding="UTF-8"?>\n<export version="E">\n<components>\n'] + [line] * count
           + ["</components>\n</export>\n"])
    return sexpr, xml


def write_all(samples, work):
    """Every input of the benchmark's KiCad rows, by name."""
    files = {
        "control": os.path.join(work, "control_board-x100.net"),
        "bulliso": os.path.join(work, "BullIso-x200.xml"),
    }
    scale_sexpr(os.path.join(samples, "devbisme__kinparse__tests__data__control_board.net"), 100, files["control"])
    scale_xml(os.path.join(samples, "ScatteredDrifter__BullIso__pcb__pcb.xml"), 200, files["bulliso"])
    files["fields.net"], files["fields.xml"], files["fields.json"] = many_fields(100000, work)
    files["fields10.net"], files["fields10.xml"], files["fields10.json"] = many_fields(1000000, work)
    files["atoms"] = bare_atoms(40, work)
    files["nets.net"], files["nets.xml"], files["nets.json"] = nets_of_one_name(1000000, work)
    files["tiny.net"], files["tiny.xml"] = tiny_components(10, work)
    return files


if __name__ == "__main__":
    # Run as a process of its own, so that the memory it takes is not the
    # benchmark's, which every process it starts would inherit.
    print(json.dumps(write_all(sys.argv[1], sys.argv[2])))
