#!/usr/bin/env python3
"""Generates the C++ declarations, implementation bases and dispatch tables of a type library
from its .idl file.

usage: idlgen.py LIBRARY.idl OUTDIR
writes OUTDIR/<Library>.h and OUTDIR/<Library>_dispatch.cpp

Implementation side: for each interface IFoo, the template base IFooImpl<Derived> overrides
every member. It refuses a null returned-value pointer with the member's ifnull(HRESULT)
attribute (E_POINTER by default) and, with ifset(HRESULT), one that already holds an object;
then it runs Derived's plain member inside the class's error boundary. With argsfirst the
member runs before the pointer is checked; with replacesout an object the target held is
released when the new one is stored; with rawout the member gets the checked pointer itself;
with ownchecks the member takes the parameters as they stand and answers its own HRESULT.
TARNEX_DECL_IFOO declares those plain members: a getter is named after the property in lower camel case
(`area()`), a setter `setArea(value)`, a method after the method (`addPeak(...)`). The
returned value becomes the return type; BSTR is read as std::string_view and handed out
as com::Bstr, VARIANT as const VARIANT& and com::Variant, an interface as com::ComPtr, and
VARIANT_BOOL as bool; a member marked raw takes BSTR and VARIANT_BOOL as they stand (a null
text apart from an empty one, a flag of any value), and a late-bound VARIANT as the caller gave
it (a by-reference one is not read through its reference). Other out parameters stay pointers.
"""
import os
import sys

sys.dont_write_bytecode = True  # the source tree stays clean
from idlcheck import Clash, IdlError  # noqa: E402
from idlemit import generate  # noqa: E402
from idlparse import parse  # noqa: E402


def main():
    idl, outdir = sys.argv[1], sys.argv[2]
    if os.path.basename(outdir) == 'interfaces':
        outdir = os.path.dirname(outdir)
    try:
        lib = parse(idl)
        imported = [parse(os.path.join(os.path.dirname(idl), imp)) for imp in lib.imports]
        generate(lib, imported, outdir)
    except Clash as e:
        sys.exit(str(e))
    except IdlError as e:
        sys.exit('%s: %s' % (idl, e))


if __name__ == '__main__':
    main()
