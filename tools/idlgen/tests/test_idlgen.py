"""Naming and attribute rules of the implementation side of the interface generator."""
import glob
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'src'))
import idlcheck  # noqa: E402
import idlemit  # noqa: E402
import idlparse  # noqa: E402

LIBRARY = '''
[uuid(7C2E4A10-5B3D-4F61-8E27-1A9D3C5B7E09)]
library NameLib
{
    [object, uuid(7C2E4A11-5B3D-4F61-8E27-1A9D3C5B7E09), dual]
    interface INames : IDispatch
    {
        %s
    };
%s
};
'''


def generate(members, classes=''):
    with tempfile.TemporaryDirectory() as folder:
        idl = os.path.join(folder, 'NameLib.idl')
        with open(idl, 'w', encoding='utf-8') as f:
            f.write(LIBRARY % (members, classes))
        idlemit.generate(idlparse.parse(idl), [], folder)
        with open(os.path.join(folder, 'interfaces', 'NameLib.h'), encoding='utf-8') as f:
            return f.read()


class PlainNames(unittest.TestCase):
    def test_lower_camel_case_keeps_acronyms_readable(self):
        cases = {'Area': 'area', 'ID': 'id', 'DBe': 'dBe', 'NScans': 'nScans', 'BEofIndex': 'bEofIndex',
                 'XRayType': 'xRayType', '_NewEnum': 'newEnum', 'filterMode': 'filterMode', 'Delete': 'delete_',
                 'Template': 'template_'}
        for name, plain in cases.items():
            self.assertEqual(idlemit.lower_camel(name), plain, name)

    def test_a_method_named_in_lower_case_keeps_its_override_visible(self):
        header = generate('[id(1)] HRESULT deleteOrphans([in] BSTR Table);')
        self.assertIn('void deleteOrphans_(std::string_view Table);', header)

    def test_a_reference_setter_is_told_apart_only_beside_a_value_setter(self):
        header = generate('''[id(1), propput] HRESULT Peer([in] IDispatch* newVal);
                             [id(1), propputref] HRESULT Peer([in] IDispatch* newVal);
                             [id(2), propputref] HRESULT Owner([in] IDispatch* newVal);''')
        self.assertIn('void setPeer(IDispatch* newVal);', header)
        self.assertIn('void setRefPeer(IDispatch* newVal);', header)
        self.assertIn('void setOwner(IDispatch* newVal);', header)


class Attributes(unittest.TestCase):
    def test_null_and_filled_targets_answer_the_declared_results(self):
        header = generate('[id(1), propget, ifnull(E_INVALIDARG), ifset(E_FAIL)] '
                          'HRESULT Item([out, retval] IDispatch** pVal);')
        self.assertIn('if (!pVal) return E_INVALIDARG;', header)
        self.assertIn('if (*pVal) return E_FAIL;', header)

    def test_an_unknown_attribute_is_refused(self):
        with self.assertRaisesRegex(idlcheck.IdlError, 'unknown attributes: ifnul'):
            generate('[id(1), propget, ifnul(E_INVALIDARG)] HRESULT Count([out, retval] long* pVal);')


class ClassTable(unittest.TestCase):
    def test_each_class_is_named_by_its_place_in_the_table(self):
        header = generate('[id(1)] HRESULT Reset();', '''
    [uuid(7C2E4A12-5B3D-4F61-8E27-1A9D3C5B7E09)] coclass Second { [default] interface INames; };
    [uuid(7C2E4A13-5B3D-4F61-8E27-1A9D3C5B7E09)] coclass First { [default] interface INames; };''')
        table = header[header.index('NameLib_coclasses[]'):]
        self.assertLess(table.index('"Second"'), table.index('"First"'))
        self.assertIn('static constexpr std::size_t Second = 0;', header)
        self.assertIn('static constexpr std::size_t First = 1;', header)


HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, '..', 'src', 'idlgen.py')


def run_generator(idl):
    with tempfile.TemporaryDirectory() as folder:
        return subprocess.run([sys.executable, GENERATOR, idl, folder], capture_output=True, text=True)


class Clashes(unittest.TestCase):
    def test_a_clash_is_refused_with_its_file_line_and_what_clashes(self):
        cases = {
            'DuplicateDispatchId.idl': ':10: dispatch id 2 of IMeter.Calibrate is already that of Reset (line 9)',
            'OverloadedMember.idl': ':10: IMeter.scale is declared twice (first at line 9)',
            'SharedGuid.idl': ':10: GUID 5A1B2C51-7D4E-4F60-9A81-B2C3D4E5F601 of coclass Meter is already that of '
                              'interface IMeter (line 4)',
        }
        for name, clash in cases.items():
            idl = os.path.join(HERE, 'refused', name)
            result = run_generator(idl)
            self.assertNotEqual(result.returncode, 0, name)
            self.assertIn(idl + clash, result.stderr, name)

    def test_accessors_of_one_property_share_its_name_and_id_once_each(self):
        for members in ('[id(1), propget] HRESULT Peer([out, retval] long* pVal);'
                        '[id(1), propget] HRESULT Peer([out, retval] long* pVal);',
                        '[id(1)] HRESULT Peer();'
                        '[id(1), propget] HRESULT Peer([out, retval] long* pVal);'):
            with self.assertRaisesRegex(idlcheck.IdlError, 'INames.Peer is declared twice'):
                generate(members)
        self.assertIn('void setPeer(LONG newVal);', generate('[id(1), propget] HRESULT Peer([out, retval] long* pVal);'
                                                             '[id(1), propput] HRESULT Peer([in] long newVal);'))

    def test_no_interface_of_the_suite_is_refused(self):
        files = glob.glob(os.path.join(HERE, '..', '..', '..', 'interfaces', 'src', '*.idl'))
        self.assertTrue(files)
        for idl in files:
            result = run_generator(idl)
            self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == '__main__':
    unittest.main()
