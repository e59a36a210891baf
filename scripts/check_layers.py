#!/usr/bin/env python3
"""Checks every #include "..." edge and every library edge of the CMake lists against the layer table in
cmake/Layers.cmake. An edge is allowed when it goes down the table, stays in its folder, or, from a test, reaches
test support (a testing/ folder) of its own subsystem or below (a benchmark counts as a test). A test never includes
another folder's tests/. A gate narrows the edges from one folder into another to those through one path in it.
Edges named in the table's known exceptions pass and are reported as such; any other edge fails the check, named
in words.

Usage: check_layers.py [SOURCE_DIR] [--quiet]"""
import fnmatch
import os
import re
import sys

SOURCES = ('.h', '.hpp', '.c', '.cc', '.cpp', '.inc')
SKIP_DIRS = {'.git', 'build'}


def strip_comments(text):
    return re.sub(r'#[^\n]*', '', text)


def read_table(root):
    path = os.path.join(root, 'cmake', 'Layers.cmake')
    text = strip_comments(open(path, encoding='utf-8').read())
    order = None
    tiers = {}
    exceptions = []
    gates = []
    calls = r'\b(zu_layer_order|zu_layer|zu_layer_exception|zu_layer_gate)\s*\(([^)]*)\)'
    for name, body in re.findall(calls, text):
        args = re.findall(r'"([^"]*)"|(\S+)', body)
        args = [a or b for a, b in args]
        if name == 'zu_layer_order':
            order = args
        elif name == 'zu_layer':
            tiers[args[0]] = [t.split() for t in args[1:]]
        elif name == 'zu_layer_gate':
            if len(args) != 3 or not (args[2] == args[1] or args[2].startswith(args[1] + '/')):
                sys.exit(f'{path}: zu_layer_gate needs FROM TO GATE, GATE a path inside TO: {args}')
            gates.append({'from': args[0], 'to': args[1], 'gate': args[2], 'used': 0})
        else:
            if len(args) != 4 or args[2] not in ('code', 'test'):
                sys.exit(f'{path}: zu_layer_exception needs FROM TO code|test REASON: {args}')
            exceptions.append({'from': args[0], 'to': args[1], 'kind': args[2], 'reason': args[3], 'used': 0})
    if order is None:
        sys.exit(f'{path}: no zu_layer_order')
    ranks = {}
    for major, layer in enumerate(order):
        if layer in tiers:
            for minor, tier in enumerate(tiers[layer]):
                for folder in tier:
                    ranks[layer if folder == '.' else f'{layer}/{folder}'] = (major, minor)
            ranks.setdefault(layer, (major, len(tiers[layer])))  # the layer as a whole (libzuwin)
        else:
            ranks[layer] = (major, 0)
            ranks[layer + '/*'] = (major, 0)  # a layer without a finer order is one tier
    for layer in tiers:
        if layer not in order:
            sys.exit(f'{path}: zu_layer({layer} ...) is not in zu_layer_order')
    return order, ranks, exceptions, gates


def walk(root):
    for d, dirs, files in os.walk(root):
        dirs[:] = sorted(x for x in dirs if x not in SKIP_DIRS and not (d == root and x.startswith('build')))
        for f in sorted(files):
            yield os.path.relpath(os.path.join(d, f), root).replace(os.sep, '/')


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    quiet = '--quiet' in sys.argv
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), '..'))
    order, ranks, exceptions, gates = read_table(root)
    files = list(walk(root))

    # Folders are the CMake folders (every folder with a CMakeLists.txt but tests/).
    folders = {os.path.dirname(f) for f in files
               if os.path.basename(f) == 'CMakeLists.txt' and '/' in f and '/tests/' not in '/' + f + '/'}
    problems = []
    for name in sorted(ranks):
        if not name.endswith('/*') and '/' in name and name not in folders:
            problems.append(f'the layer table names {name}, which is no folder with a CMakeLists.txt')
    for folder in sorted(folders):
        if rank_of(folder, ranks) is None and folder.split('/')[0] in order:
            problems.append(f'the folder {folder} has no place in the layer table (cmake/Layers.cmake)')

    def owner(path):
        d = os.path.dirname(path)
        while d:
            if d in folders:
                return d
            d = os.path.dirname(d)
        return None

    def is_test(path, folder):
        # A benchmark is a test program that measures: it may use test support as tests do.
        if folder == 'bench' or (folder or '').startswith('bench/'):
            return True
        rest = path[len(folder) + 1:] if folder else path
        return rest.startswith('tests/') or '/tests/' in rest

    edges = []  # (kind, from_file, from_folder, to_folder, to_is_tests, to_file or None, description)
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    existing = set(files)
    for f in files:
        if not f.endswith(SOURCES):
            continue
        src = owner(f)
        if src is None:
            continue
        text = open(os.path.join(root, f), encoding='utf-8', errors='replace').read()
        for m in include.finditer(text):
            target = m.group(1)
            if target not in existing:
                local = os.path.normpath(os.path.join(os.path.dirname(f), target)).replace(os.sep, '/')
                if local not in existing:
                    continue  # a system or generated header
                target = local
            dst = owner(target)
            if dst is None:
                continue
            line = text.count('\n', 0, m.start()) + 1
            edges.append(('test' if is_test(f, src) else 'code', f, src, dst, is_test(target, dst), target,
                          f'{f}:{line} includes {target}'))

    # Library edges: a target defined in a folder's CMakeLists.txt and the targets it links.
    target_folder = {}
    test_targets = set()
    link_lists = []
    define = re.compile(r'\b(zu_library|zu_module|add_library|_add_library|add_executable)\s*\(\s*([A-Za-z0-9_.+-]+)([^)]*)\)')
    for f in files:
        if os.path.basename(f) != 'CMakeLists.txt':
            continue
        folder = os.path.dirname(f)
        if folder not in folders:
            continue
        text = strip_comments(open(os.path.join(root, f), encoding='utf-8').read())
        for m in define.finditer(text):
            kind, name, body = m.groups()
            target_folder[name] = folder
            if kind == 'zu_library':
                for suffix in ('_tests', '_itests', '_e2e'):
                    target_folder[name + suffix] = folder
                    test_targets.add(name + suffix)
                target_folder[name + '_pieces'] = folder
                sections = re.split(r'\b(DEPS|TEST_DEPS|SOURCES|SHARED_TESTS)\b', body)
                current = None
                for part in sections:
                    if part in ('DEPS', 'TEST_DEPS', 'SOURCES', 'SHARED_TESTS'):
                        current = part
                    elif current == 'DEPS':
                        link_lists.append((f, name, part.split(), False))
                    elif current == 'TEST_DEPS':
                        link_lists.append((f, name + '_tests', part.split(), True))
            else:
                sources = re.search(r'\bSOURCES\b(.*?)(\bDEPS\b|\bEXPORTS\b|$)', body, re.S)
                words = (sources.group(1) if sources else body).split()
                words = [w for w in words if w not in ('MODULE', 'SHARED', 'STATIC', 'OBJECT', 'INTERFACE')]
                if words and all(w.startswith('tests/') for w in words):
                    test_targets.add(name)
                deps = re.search(r'\bDEPS\b(.*?)(\bEXPORTS\b|\bSOURCES\b|$)', body, re.S)
                if kind == 'zu_module' and deps:
                    link_lists.append((f, name, deps.group(1).split(), name in test_targets))
        # A folder's tests over a library that zu_library did not make (an object library, a tool): the library
        # under test and the extra ones.
        for m in re.finditer(r'\bzu_add_tests\s*\(\s*([A-Za-z0-9_.+-]+)([^)]*)\)', text):
            prefix, body = m.groups()
            for suffix in ('_tests', '_itests', '_e2e'):
                target_folder[prefix + suffix] = folder
                test_targets.add(prefix + suffix)
            link_lists.append((f, prefix + '_tests', body.split(), True))
        for m in re.finditer(r'\btarget_link_libraries\s*\(\s*([A-Za-z0-9_.+-]+)([^)]*)\)', text):
            name, body = m.groups()
            words = [w for w in body.split() if w not in ('PUBLIC', 'PRIVATE', 'INTERFACE')]
            link_lists.append((f, name, words, None))
    target_folder['zuwin'] = 'platform'
    for lst, name, deps, test in link_lists:
        src = target_folder.get(name, os.path.dirname(lst))
        # Fuzz entries and their corpus replayers are test harnesses.
        kind_test = test if test is not None else (name in test_targets or name.startswith('fuzz_'))
        for dep in deps:
            dst = target_folder.get(dep)
            if dst is None or dst == src:
                continue
            edges.append(('test' if kind_test else 'code', lst, src, dst, False, None,
                          f'{lst}: {name} links {dep}'))

    def testing_folder(folder):
        return folder.endswith('/testing')

    def allowed(kind, src, dst, to_tests):
        if src == dst:
            return True
        if to_tests:
            return False  # another folder's tests/
        rs, rd = rank_of(src, ranks), rank_of(dst, ranks)
        if rs is None or rd is None:
            return False
        if testing_folder(dst) and not testing_folder(src) and kind == 'code':
            return False  # product code never reaches test support
        if kind == 'test' and testing_folder(dst):
            return rd[0] <= rs[0]
        return rd < rs

    def exception_for(kind, file, src, dst):
        for e in exceptions:
            if e['kind'] != kind:
                continue
            if not (fnmatch.fnmatch(src, e['from']) or fnmatch.fnmatch(file, e['from'])):
                continue
            if fnmatch.fnmatch(dst, e['to']):
                return e
        return None

    def inside(path, folder):
        return path == folder or path.startswith(folder + '/')

    def gate_shut(file, src, dst, target):
        # An edge into a gated folder passes only through the gate: an include of a file in it, or a link of the
        # library that holds it.
        for g in gates:
            if not (fnmatch.fnmatch(src, g['from']) or fnmatch.fnmatch(file, g['from'])):
                continue
            if not inside(target if target is not None else dst, g['to']):
                continue
            g['used'] += 1
            through = inside(target, g['gate']) if target is not None else (
                inside(dst, g['gate']) or inside(g['gate'], dst))
            if not through:
                return g
        return None

    failures = []
    for kind, file, src, dst, to_tests, target, text in edges:
        g = gate_shut(file, src, dst, target) if src != dst else None
        if g is not None:
            failures.append(f"{src} reaches {g['to']} only through {g['gate']}: {text}")
            continue
        if allowed(kind, src, dst, to_tests):
            continue
        e = exception_for(kind, file, src, dst + '/tests' if to_tests else dst)
        if e is not None:
            e['used'] += 1
            continue
        what = 'a test of ' if kind == 'test' else ''
        if to_tests:
            why = f"{what}{src} reaches into {dst}'s tests/ (test support belongs in a testing/ library)"
        elif rank_of(src, ranks) is None or rank_of(dst, ranks) is None:
            why = f'{what}{src} uses {dst}, and one of them has no place in the layer table'
        elif testing_folder(dst) and kind == 'code':
            why = f'the product code of {src} uses the test support {dst}'
        else:
            why = f'{what}{src} uses {dst}, which is not below it in the layer order'
        failures.append(f'{why}: {text}')

    for e in exceptions:
        if e['used'] and not quiet:
            print(f"known exception ({e['used']} edge{'s' if e['used'] != 1 else ''}): {e['from']} -> {e['to']} "
                  f"[{e['kind']}]: {e['reason']}")
        elif not e['used']:
            problems.append(f"the known exception {e['from']} -> {e['to']} [{e['kind']}] matches no edge any more: "
                            f"remove it from cmake/Layers.cmake")
    for g in gates:
        if not any(inside(f, g['gate']) for f in files):
            problems.append(f"the gate {g['from']} -> {g['to']} through {g['gate']} names no file or folder")
        elif not g['used']:
            problems.append(f"the gate {g['from']} -> {g['to']} through {g['gate']} matches no edge any more: "
                            f"remove it from cmake/Layers.cmake")
    for line in problems + failures:
        print(line, file=sys.stderr)
    if problems or failures:
        print(f'layer check: {len(failures)} edge(s) against the layer order, {len(problems)} table problem(s)',
              file=sys.stderr)
        return 1
    if not quiet:
        print(f'layer check: {len(edges)} edges follow the layer order')
    return 0


def rank_of(folder, ranks):
    if folder in ranks:
        return ranks[folder]
    return ranks.get(folder.split('/')[0] + '/*')


if __name__ == '__main__':
    sys.exit(main())
