#!/usr/bin/env python3
"""The layer check on a small tree: every kind of edge it must refuse, and the exceptions it must keep honest."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'check_layers.py')

TABLE = '''
zu_layer_order(low high)
zu_layer(low base "top side" testing)
'''


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w', encoding='utf-8') as f:
        f.write(text)


class LayerCheck(unittest.TestCase):
    def run_check(self, files, table=TABLE):
        with tempfile.TemporaryDirectory(prefix='layers test ') as root:
            write(root, 'cmake/Layers.cmake', table)
            for folder, deps in (('low/base', ''), ('low/top', 'low_base'), ('low/side', ''), ('low/testing', ''),
                                ('high', 'low_top')):
                write(root, f'{folder}/CMakeLists.txt', f'zu_library({folder.replace("/", "_")} DEPS {deps})\n')
            write(root, 'low/base/Base.h', '#pragma once\n')
            write(root, 'low/top/tests/Support.h', '#pragma once\n')
            write(root, 'low/testing/Fixture.h', '#pragma once\n')
            for path, text in files.items():
                write(root, path, text)
            done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            return done.returncode, done.stdout + done.stderr

    def test_edges_down_the_order_pass(self):
        code, out = self.run_check({'high/High.cpp': '#include "low/base/Base.h"\n',
                                    'high/tests/High_test.cpp': '#include "low/testing/Fixture.h"\n'})
        self.assertEqual(code, 0, out)

    def test_refused_edges_are_named(self):
        cases = {
            'an include upwards': ({'low/base/Up.h': '#include "low/top/Top.h"\n', 'low/top/Top.h': ''},
                                   'low/base uses low/top, which is not below it'),
            'a folder of the same tier': ({'low/side/Side.h': '#include "low/top/Top.h"\n', 'low/top/Top.h': ''},
                                          'low/side uses low/top, which is not below it'),
            "another folder's tests/": ({'high/tests/High_test.cpp': '#include "low/top/tests/Support.h"\n'},
                                        "reaches into low/top's tests/"),
            'product code on test support': ({'high/High.cpp': '#include "low/testing/Fixture.h"\n'},
                                             'the product code of high uses the test support low/testing'),
            'a library edge upwards': ({'low/base/CMakeLists.txt': 'zu_library(low_base DEPS low_top)\n'},
                                       'low_base links low_top'),
            'a test library edge upwards': ({'low/base/CMakeLists.txt': 'zu_library(low_base TEST_DEPS high)\n'},
                                            'a test of low/base uses high'),
            'tests of a library zu_library did not make': (
                {'low/base/CMakeLists.txt': 'add_library(low_base OBJECT Base.cpp)\n'
                                            'zu_add_tests(low_base low_base high)\n'},
                'a test of low/base uses high'),
        }
        for name, (files, words) in cases.items():
            with self.subTest(name):
                code, out = self.run_check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(words, out)

    def test_a_listed_exception_passes_and_an_unused_one_fails(self):
        files = {'low/base/Up.h': '#include "low/top/Top.h"\n', 'low/top/Top.h': ''}
        listed = TABLE + 'zu_layer_exception(low/base low/top code "why")\n'
        code, out = self.run_check(files, listed)
        self.assertEqual(code, 0, out)
        self.assertIn('known exception (1 edge): low/base -> low/top [code]: why', out)
        code, out = self.run_check({}, listed)
        self.assertEqual(code, 1, out)
        self.assertIn('matches no edge any more', out)

    def test_a_gate_lets_edges_through_it_alone(self):
        gated = TABLE + 'zu_layer_gate(high low/top low/top/gate)\n'
        tree = {'low/top/gate/Gate.h': '', 'low/top/Inner.h': ''}
        through = {**tree, 'high/High.cpp': '#include "low/top/gate/Gate.h"\n'}
        code, out = self.run_check(through, gated)
        self.assertEqual(code, 0, out)  # and the link of low_top, which holds the gate
        cases = {
            'code beside the gate': ('high/High.cpp', 'low/top/Inner.h'),
            'a test beside the gate': ('high/tests/High_test.cpp', 'low/top/Inner.h'),
        }
        for name, (source, header) in cases.items():
            with self.subTest(name):
                code, out = self.run_check({**through, source: f'#include "{header}"\n'}, gated)
                self.assertEqual(code, 1, out)
                self.assertIn(f'high reaches low/top only through low/top/gate: {source}:1 includes {header}', out)
        with self.subTest('a library beside the gate'):
            files = {**through, 'low/other/CMakeLists.txt': 'zu_library(low_other)\n',
                     'high/CMakeLists.txt': 'zu_library(high DEPS low_top low_other)\n'}
            table = TABLE.replace('"top side"', '"top side other"') + 'zu_layer_gate(high low low/top/gate)\n'
            code, out = self.run_check(files, table)
            self.assertEqual(code, 1, out)
            self.assertIn('high reaches low only through low/top/gate: high/CMakeLists.txt: high links low_other',
                          out)
        with self.subTest('a gate that names nothing'):
            code, out = self.run_check(through, TABLE + 'zu_layer_gate(high low/top low/top/none)\n')
            self.assertEqual(code, 1, out)
            self.assertIn('through low/top/none names no file or folder', out)
        with self.subTest('a gate no edge meets'):
            code, out = self.run_check(tree, TABLE + 'zu_layer_gate(low/side low/top low/top/gate)\n')
            self.assertEqual(code, 1, out)
            self.assertIn('matches no edge any more', out)

    def test_a_folder_missing_from_the_table_fails(self):
        code, out = self.run_check({'low/extra/CMakeLists.txt': 'zu_library(low_extra)\n'})
        self.assertEqual(code, 1, out)
        self.assertIn('the folder low/extra has no place in the layer table', out)


if __name__ == '__main__':
    unittest.main()
