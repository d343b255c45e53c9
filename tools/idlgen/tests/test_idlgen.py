"""Naming and attribute rules of the implementation side of the interface generator."""
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'src'))
import idlgen  # noqa: E402

LIBRARY = '''
[uuid(7C2E4A10-5B3D-4F61-8E27-1A9D3C5B7E09)]
library NameLib
{
    [object, uuid(7C2E4A11-5B3D-4F61-8E27-1A9D3C5B7E09), dual]
    interface INames : IDispatch
    {
        %s
    };
};
'''


def generate(members):
    with tempfile.TemporaryDirectory() as folder:
        idl = os.path.join(folder, 'NameLib.idl')
        with open(idl, 'w', encoding='utf-8') as f:
            f.write(LIBRARY % members)
        idlgen.generate(idlgen.parse(idl), [], folder)
        with open(os.path.join(folder, 'interfaces', 'NameLib.h'), encoding='utf-8') as f:
            return f.read()


class PlainNames(unittest.TestCase):
    def test_lower_camel_case_keeps_acronyms_readable(self):
        cases = {'Area': 'area', 'ID': 'id', 'DBe': 'dBe', 'NScans': 'nScans', 'BEofIndex': 'bEofIndex',
                 'XRayType': 'xRayType', '_NewEnum': 'newEnum', 'filterMode': 'filterMode', 'Delete': 'delete_',
                 'Template': 'template_'}
        for name, plain in cases.items():
            self.assertEqual(idlgen.lower_camel(name), plain, name)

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
        with self.assertRaisesRegex(idlgen.IdlError, 'unknown attributes: ifnul'):
            generate('[id(1), propget, ifnul(E_INVALIDARG)] HRESULT Count([out, retval] long* pVal);')


if __name__ == '__main__':
    unittest.main()
