"""Checks the library graph against the layer order written in LAYERS.

Every dt_* library must be listed in LAYERS; a library may link only libraries
of its own layer or of a layer below it, and no set of libraries may link each
other in a circle. Each broken rule is printed with the edge that breaks it,
and the exit code is 1; 0 when the graph keeps the order.

The graph is the one CMake itself builds: the source tree is configured into a
scratch folder with --graphviz (libraries only), so generator expressions such
as $<TARGET_NAME_IF_EXISTS:...> count as the edges they resolve to.

Usage:
  layer_check.py --layers LAYERS --source SRC --work DIR [--cmake CMAKE]
                 [--generator GEN] [-D NAME=VALUE ...]
  layer_check.py --layers LAYERS --dot FILE      (check a graph already written)
"""
import argparse
import os
import re
import subprocess
import sys

GRAPH_OPTIONS = """set(GRAPHVIZ_EXECUTABLES FALSE)
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_CUSTOM_TARGETS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
"""


def read_layers(path):
    """Returns (layer names bottom first, {library: layer index}). A line reads
    'layer: target target ...'; an indented line lists more targets of the layer above."""
    rows = []
    for number, raw in enumerate(open(path), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if raw[0].isspace() and rows:  # an indented line continues the layer above it
            rows[-1][1].extend(line.split())
            continue
        name, sep, targets = line.partition(":")
        if not sep or not targets.split():
            sys.exit(f"{path}:{number}: expected 'layer: target target ...', got {raw.strip()!r}")
        rows.append((name.strip(), targets.split()))
    rows.reverse()  # the file lists the top layer first
    names, level = [], {}
    for index, (name, targets) in enumerate(rows):
        names.append(name)
        for target in targets:
            if target in level:
                sys.exit(f"{path}: {target} is listed twice")
            level[target] = index
    return names, level


def read_dot(path):
    """Returns {library: set of libraries it links} for the dt_* targets of a graphviz file."""
    labels, edges = {}, []
    for line in open(path):
        m = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
        if m:
            # A target with aliases is labelled "name\n(alias)\n(alias)".
            labels[m.group(1)] = m.group(2).split("\\n")[0]
            continue
        m = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
        if m:
            edges.append((m.group(1), m.group(2)))
    graph = {label: set() for label in labels.values() if label.startswith("dt_")}
    for a, b in edges:
        la, lb = labels.get(a, ""), labels.get(b, "")
        if la in graph and lb in graph and la != lb:
            graph[la].add(lb)
    return graph


def circles(graph):
    """Strongly connected components of more than one library (Tarjan, iterative)."""
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on.add(root)
        while work:
            v, children = work[-1]
            advanced = False
            for w in children:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(graph[w]))))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                component = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    component.append(w)
                    if w == v:
                        break
                if len(component) > 1:
                    out.append(sorted(component))
    return out


def check(graph, names, level):
    problems = []
    for library in sorted(graph):
        if library not in level:
            problems.append(f"not listed in LAYERS: {library}")
    for a in sorted(graph):
        for b in sorted(graph[a]):
            if a in level and b in level and level[b] > level[a]:
                problems.append(
                    f"upward edge: {a} ({names[level[a]]}) -> {b} ({names[level[b]]})")
    for component in circles(graph):
        inside = set(component)
        links = [f"{a} -> {b}" for a in component for b in sorted(graph[a]) if b in inside]
        problems.append("circle: " + ", ".join(links))
    return problems


def configure(args):
    os.makedirs(args.work, exist_ok=True)
    with open(os.path.join(args.work, "CMakeGraphVizOptions.cmake"), "w") as f:
        f.write(GRAPH_OPTIONS)
    dot = os.path.join(args.work, "libraries.dot")
    command = [args.cmake, "-S", args.source, "-B", args.work, f"--graphviz={dot}"]
    if args.generator:
        command += ["-G", args.generator]
    command += [f"-D{d}" for d in args.define]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        sys.exit("configuring the graph failed:\n" + run.stdout[-4000:])
    return dot


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--layers", required=True)
    parser.add_argument("--dot")
    parser.add_argument("--source")
    parser.add_argument("--work")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--generator")
    parser.add_argument("-D", dest="define", action="append", default=[])
    args = parser.parse_args()
    names, level = read_layers(args.layers)
    if args.dot:
        dot = args.dot
    elif args.source and args.work:
        dot = configure(args)
    else:
        parser.error("give --dot, or --source and --work")
    graph = read_dot(dot)
    if not graph:
        sys.exit(f"no dt_* library found in {dot}")
    problems = check(graph, names, level)
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} problem(s) in the layer order of {len(graph)} libraries")
        return 1
    print(f"{len(graph)} libraries keep the layer order of {args.layers}")
    for index in range(len(names) - 1, -1, -1):
        print(f"  {names[index]}: " + " ".join(sorted(t for t in graph if level.get(t) == index)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
