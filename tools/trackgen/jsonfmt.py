"""Writes content JSON that stays readable in a diff: short things on one line, one node per block,
long number lists wrapped."""

import json
import os

WIDTH = 118


def num(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    r = round(float(v), 3)
    if r == int(r) and abs(r) < 1e15:
        return str(int(r))
    return ("%.3f" % r).rstrip("0").rstrip(".")


def inline(v):
    if isinstance(v, dict):
        if not v:
            return "{}"
        return "{ " + ", ".join(json.dumps(k) + ": " + inline(x) for k, x in v.items()) + " }"
    if isinstance(v, list):
        return "[" + ", ".join(inline(x) for x in v) + "]"
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return num(v)
    if isinstance(v, bool):
        return "true" if v else "false"
    if v is None:
        return "null"
    return json.dumps(v, ensure_ascii=False)


def _is_packable(v):
    # Numbers or short number tuples: packed several to a line.
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return True
    return isinstance(v, list) and len(v) <= 4 and all(
        isinstance(x, (int, float)) and not isinstance(x, bool) for x in v)


def fmt(v, indent=0):
    pad = " " * indent
    one = inline(v)
    if len(one) + indent <= WIDTH:
        return one
    inner = " " * (indent + 2)
    if isinstance(v, dict):
        # Nodes keep their simple keys together on the first line.
        simple = [(k, x) for k, x in v.items() if len(inline(x)) <= 60 and k not in ("components", "children")]
        rest = [(k, x) for k, x in v.items() if (k, x) not in simple]
        lines = []
        head = ", ".join(json.dumps(k) + ": " + inline(x) for k, x in simple)
        if head and len(head) + indent + 4 <= WIDTH:
            lines.append(inner + head)
        else:
            lines.extend(inner + json.dumps(k) + ": " + inline(x) for k, x in simple)
        for k, x in rest:
            lines.append(inner + json.dumps(k) + ": " + fmt(x, indent + 2).lstrip())
        return "{\n" + ",\n".join(lines) + "\n" + pad + "}"
    if isinstance(v, list):
        if all(_is_packable(x) for x in v):
            rows, row = [], ""
            for x in v:
                piece = inline(x)
                if row and len(inner) + len(row) + len(piece) + 2 > WIDTH:
                    rows.append(inner + row + ",")
                    row = piece
                else:
                    row = piece if not row else row + ", " + piece
            rows.append(inner + row)
            return "[\n" + "\n".join(rows) + "\n" + pad + "]"
        return "[\n" + ",\n".join(inner + fmt(x, indent + 2) for x in v) + "\n" + pad + "]"
    return one


def dumps(v):
    return fmt(v) + "\n"


def stale(root, outputs):
    """The files of `outputs` ({path under root: data}) whose text on disk is not what dumps gives."""
    out = []
    for rel, data in outputs.items():
        try:
            with open(os.path.join(root, rel)) as f:
                current = f.read()
        except OSError:
            current = None
        if current != dumps(data):
            out.append(rel)
    return out


def write_all(root, outputs):
    """Writes every file of `outputs` under root, making folders as needed."""
    for rel, data in outputs.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(dumps(data))
