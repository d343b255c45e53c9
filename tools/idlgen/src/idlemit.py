"""The C++ of a parsed type library: declarations, implementation bases and dispatch tables."""
import os

from idlcheck import IdlError
from idlparse import unquote

SCALARS = {
    'long': ('LONG', 'VT_I4'), 'int': ('INT', 'VT_I4'), 'short': ('SHORT', 'VT_I2'),
    'double': ('double', 'VT_R8'), 'float': ('float', 'VT_R4'), 'BYTE': ('BYTE', 'VT_UI1'),
    'unsigned char': ('BYTE', 'VT_UI1'), 'BSTR': ('BSTR', 'VT_BSTR'), 'VARIANT': ('VARIANT', 'VT_VARIANT'),
    'unsigned long': ('ULONG', 'VT_UI4'), 'VARIANT_BOOL': ('VARIANT_BOOL', 'VT_BOOL'), 'DATE': ('DATE', 'VT_DATE'),
    'CURRENCY': ('CY', 'VT_CY'),
    'CY': ('CY', 'VT_CY'), 'OLE_COLOR': ('LONG', 'VT_I4'), 'IUnknown': ('IUnknown', 'VT_UNKNOWN'),
    'IDispatch': ('IDispatch', 'VT_DISPATCH'),
}


class Types:
    def __init__(self, libs):
        self.enums = {e[0] for lib in libs for e in lib.enums}
        self.ifaces = {i['name']: i for lib in libs for i in lib.interfaces}

    def derives_from_dispatch(self, name):
        while name in self.ifaces:
            name = self.ifaces[name]['base']
        return name == 'IDispatch'

    def cxx(self, ptype):
        base, stars = ptype
        if isinstance(base, tuple):
            return 'SAFEARRAY' + '*' * stars
        if base in SCALARS:
            return SCALARS[base][0] + '*' * stars
        if base in self.enums or base in self.ifaces:
            return base + '*' * stars
        raise IdlError('unknown type ' + base)

    def vt(self, ptype):
        base, _ = ptype
        if isinstance(base, tuple):
            return 'VT_ARRAY | ' + self.vt(base[1])
        if base in SCALARS:
            return SCALARS[base][1]
        if base in self.enums:
            return 'VT_I4'
        if base in self.ifaces:
            return 'VT_DISPATCH' if self.derives_from_dispatch(base) else 'VT_UNKNOWN'
        raise IdlError('unknown type ' + base)


def method_name(m):
    prefix = {'propget': 'get_', 'propput': 'put_', 'propputref': 'putref_'}.get(m['kind'], '')
    return prefix + m['name']


def dispid(text):
    return {'DISPID_VALUE': 'DISPID_VALUE', 'DISPID_NEWENUM': 'DISPID_NEWENUM'}.get(text, text)


def cstr(s):
    return '"' + (s or '').replace('\\', '\\\\').replace('"', '\\"') + '"'


def param_dir(attrs):
    if 'retval' in attrs:
        return 'RetVal'
    if 'out' in attrs and 'in' in attrs:
        return 'InOut'
    if 'out' in attrs:
        return 'Out'
    return 'In'


def all_members(types, iface):
    chain = []
    name = iface['name']
    while name in types.ifaces:
        chain.append(types.ifaces[name])
        name = types.ifaces[name]['base']
    members = []
    for i in reversed(chain):
        members.extend(i['members'])
    return members


def generate(lib, imported, outdir):
    types = Types([lib] + imported)
    h = ['#pragma once', '// Generated from %s.idl: do not edit.' % lib.name, '#include <cstddef>',
         '#include <cstdint>',
         '#include <string_view>', '', '#include "com/Com.h"', '#include "com/Implement.h"']
    for imp in lib.imports:
        h.append('#include "interfaces/%s.h"' % os.path.splitext(os.path.basename(imp))[0])
    h.append('')
    h.append('inline constexpr GUID LIBID_%s = com::makeGuid("%s");' % (lib.name, lib.attrs['uuid']))
    h.append('')
    for name, items in lib.enums:
        h.append('enum %s : std::int32_t {' % name)
        for item, value in items:
            h.append('  %s = %d,' % (item, value))
        h.append('};')
        h.append('')
    for i in lib.interfaces:
        h.append('struct %s;' % i['name'])
    h.append('')
    for i in lib.interfaces:
        name = i['name']
        prefix = 'DIID_' if i['disp'] else 'IID_'
        h.append('struct %s : %s {' % (name, i['base']))
        h.append('  using Base = %s;' % i['base'])
        h.append('  static constexpr IID iid = com::makeGuid("%s");' % i['attrs']['uuid'])
        for m in i['members']:
            params = ', '.join('%s %s' % (types.cxx(p['type']), p['name']) for p in m['params'])
            if i['disp']:
                h.append('  virtual HRESULT %s(%s) { return S_OK; }' % (method_name(m), ', '.join(
                    types.cxx(p['type']) for p in m['params'])))
            else:
                h.append('  virtual HRESULT %s(%s) = 0;' % (method_name(m), params))
        h.append('')
        h.append(' protected:')
        h.append('  ~%s() = default;' % name)
        h.append('};')
        h.append('inline constexpr IID %s%s = %s::iid;' % (prefix, name, name))
        h.append('template <>')
        h.append('const com::dispatch::Table& com::dispatch::tableOf<%s>();' % name)
        if i['disp']:
            h.append('')
            h.append('// Fires the events of %s on the sinks of a connection point.' % name)
            h.append('struct %sFire {' % name)
            for m in i['members']:
                params = ', '.join('%s %s' % (types.cxx(p['type']), p['name']) for p in m['params'])
                h.append('  static HRESULT %s(com::ConnectionPoint& point%s);'
                         % (m['name'], ', ' + params if params else ''))
            h.append('};')
        h.append('')
    for i in lib.interfaces:
        if not i['disp']:
            h.extend(implementation(types, i))
    for c in lib.coclasses:
        h.append('inline constexpr CLSID CLSID_%s = com::makeGuid("%s");' % (c['name'], c['attrs']['uuid']))
    h.append('')
    h.append('inline const com::CoclassDecl %s_coclasses[] = {' % lib.name)
    for c in lib.coclasses:
        default = next((n for n, a in c['items'] if 'default' in a and 'source' not in a),
                       c['items'][0][0] if c['items'] else None)
        source = next((n for n, a in c['items'] if 'source' in a and 'default' in a), None)
        h.append('    {CLSID_%s, "%s", %s, %s, %s, %s},' % (
            c['name'], c['name'], cstr(unquote(c['attrs'].get('helpstring'))),
            'false' if 'noncreatable' in c['attrs'] else 'true',
            '&%s::iid' % default if default else 'nullptr', '&%s::iid' % source if source else 'nullptr'))
    h.append('};')
    h.append('// The place of each class in %s_coclasses.' % lib.name)
    h.append('struct %s_coclass {' % lib.name)
    for k, c in enumerate(lib.coclasses):
        h.append('  static constexpr std::size_t %s = %d;' % (c['name'], k))
    h.append('};')
    h.append('')

    cpp = ['// Generated from %s.idl: do not edit.' % lib.name, '#include "interfaces/%s.h"' % lib.name, '',
           'using com::dispatch::Dir;', '', 'namespace {']
    specs = []
    for i in lib.interfaces:
        name = i['name']
        members = all_members(types, i)
        rows = []
        for k, m in enumerate(members):
            pname = '%s_%d_params' % (name, k)
            plist = []
            for p in m['params']:
                a = p['attrs']
                d = a.get('defaultvalue')
                plist.append('{"%s", Dir::%s, %s, %s, %s}' % (
                    p['name'], param_dir(a), types.vt((p['type'][0], 0)),
                    'true' if 'optional' in a or d is not None else 'false',
                    cstr(unquote(d.replace(' ', '')) if not d.startswith('"') else unquote(d))
                    if d is not None else 'nullptr'))
            if plist:
                cpp.append('const com::dispatch::Param %s[] = {%s};' % (pname, ', '.join(plist)))
            kind = {'propget': 'DISPATCH_PROPERTYGET', 'propput': 'DISPATCH_PROPERTYPUT',
                    'propputref': 'DISPATCH_PROPERTYPUTREF', 'method': 'DISPATCH_METHOD'}[m['kind']]
            rows.append('    {"%s", %s, %s, &com::dispatch::invoke<%s, &%s::%s%s>, %s, %d},' % (
                m['name'], dispid(m['attrs']['id']), kind, name, name, method_name(m),
                ', true' if 'raw' in m['attrs'] else '', pname if plist else 'nullptr', len(plist)))
        if rows:
            cpp.append('const com::dispatch::Member %s_members[] = {' % name)
            cpp.extend(rows)
            cpp.append('};')
        cpp.append('')
        specs.append((name, len(rows)))
    cpp.append('}  // namespace')
    cpp.append('')
    for name, count in specs:
        cpp.append('template <>')
        cpp.append('const com::dispatch::Table& com::dispatch::tableOf<%s>() {' % name)
        cpp.append('  static const Table table{%s, %d, "%s"};'
                   % ('%s_members' % name if count else 'nullptr', count, name))
        cpp.append('  return table;')
        cpp.append('}')
        cpp.append('')
    for i in lib.interfaces:
        if not i['disp']:
            continue
        for m in i['members']:
            params = ', '.join('%s %s' % (types.cxx(p['type']), p['name']) for p in m['params'])
            cpp.append('HRESULT %sFire::%s(com::ConnectionPoint& point%s) {'
                       % (i['name'], m['name'], ', ' + params if params else ''))
            cpp.append('  std::vector<VARIANT> args(%d);' % len(m['params']))
            for k, p in enumerate(m['params']):
                vt = types.vt((p['type'][0], 0))
                byref = param_dir(p['attrs']) != 'In'
                if byref:
                    cpp.append('  args[%d].vt = static_cast<VARTYPE>(VT_BYREF | %s);' % (k, vt))
                    cpp.append('  args[%d].byref = %s;' % (k, p['name']))
                elif vt == 'VT_VARIANT':
                    cpp.append('  args[%d] = %s;' % (k, p['name']))
                else:
                    field = {'VT_I4': 'lVal', 'VT_I2': 'iVal', 'VT_R8': 'dblVal', 'VT_R4': 'fltVal', 'VT_UI1': 'bVal',
                             'VT_BSTR': 'bstrVal', 'VT_BOOL': 'boolVal', 'VT_DATE': 'date', 'VT_CY': 'cyVal',
                             'VT_DISPATCH': 'pdispVal', 'VT_UNKNOWN': 'punkVal'}.get(vt, 'lVal')
                    cpp.append('  args[%d].vt = %s;' % (k, vt))
                    cpp.append('  args[%d].%s = %s;' % (k, field, p['name']))
            cpp.append('  return point.fire(%s, std::move(args));' % dispid(m['attrs']['id']))
            cpp.append('}')
            cpp.append('')

    os.makedirs(os.path.join(outdir, 'interfaces'), exist_ok=True)
    write(os.path.join(outdir, 'interfaces', lib.name + '.h'), '\n'.join(h) + '\n')
    write(os.path.join(outdir, 'interfaces', lib.name + '_dispatch.cpp'), '\n'.join(cpp) + '\n')


KEYWORDS = {'delete', 'default', 'new', 'class', 'operator', 'this', 'union', 'register', 'export', 'template'}


def lower_camel(name):
    name = name.lstrip('_')
    caps = len(name) - len(name.lstrip('ABCDEFGHIJKLMNOPQRSTUVWXYZ'))
    if caps > 1 and caps < len(name):
        caps -= 1
    plain = name[:caps].lower() + name[caps:]
    return plain + '_' if plain in KEYWORDS else plain


def plain_name(iface, m):
    if m['kind'] == 'method' or m['kind'] == 'propget':
        plain = lower_camel(m['name'])
        # A method already named in lower case would hide its own override.
        return plain + '_' if plain == method_name(m) else plain
    both = m['kind'] == 'propputref' and any(
        o['name'] == m['name'] and o['kind'] == 'propput' for o in iface['members'])
    return ('setRef' if both else 'set') + m['name'][0].upper() + m['name'][1:]


def plain_in(types, p, raw):
    """The plain parameter declaration and the argument that passes the COM parameter."""
    cxx = types.cxx(p['type'])
    if param_dir(p['attrs']) != 'In':
        return '%s %s' % (cxx, p['name']), p['name']
    if cxx == 'VARIANT_BOOL' and not raw:
        return 'bool %s' % p['name'], '%s != 0' % p['name']
    if cxx == 'BSTR' and not raw:
        return 'std::string_view %s' % p['name'], 'com::view(%s)' % p['name']
    if cxx == 'VARIANT':
        return 'const VARIANT& %s' % p['name'], p['name']
    return '%s %s' % (cxx, p['name']), p['name']


def plain_out(types, p, raw):
    """The plain return type and the statement that hands the value out through the COM pointer."""
    cxx = types.cxx((p['type'][0], p['type'][1] - 1))
    base = p['type'][0]
    if cxx == 'VARIANT_BOOL' and not raw:
        return 'bool', 'com::impl::storeFlag(%s, %%s);' % p['name']
    if cxx == 'BSTR':
        return 'com::Bstr', 'com::impl::store(%s, %%s);' % p['name']
    if cxx == 'VARIANT':
        return 'com::Variant', 'com::impl::store(%s, %%s);' % p['name']
    if not isinstance(base, tuple) and (base in types.ifaces or base in ('IUnknown', 'IDispatch')):
        return 'com::ComPtr<%s>' % base, 'com::impl::store(%s, %%s);' % p['name']
    return cxx, 'com::impl::store(%s, %%s);' % p['name']


def shim(types, iface, m):
    """The plain member's declaration and the override that calls it."""
    raw = 'raw' in m['attrs']
    retval = next((p for p in m['params'] if 'retval' in p['attrs']), None)
    if 'ownchecks' in m['attrs']:
        return own_checks(types, iface, m)
    raw_out = 'rawout' in m['attrs']
    ins = [plain_in(types, p, raw) for p in m['params'] if p is not retval]
    if raw_out:
        ins.append(('%s %s' % (types.cxx(retval['type']), retval['name']), retval['name']))
    ret, store = plain_out(types, retval, raw) if retval and not raw_out else ('void', '%s;')
    name = plain_name(iface, m)
    decl = '%s %s(%s);' % (ret, name, ', '.join(d for d, _ in ins))
    params = ', '.join('%s %s' % (types.cxx(p['type']), p['name']) for p in m['params'])
    body = ['  HRESULT %s(%s) override {' % (method_name(m), params)]
    call = 'self().%s(%s)' % (name, ', '.join(a for _, a in ins))
    checks = []
    if retval:
        checks.append('if (!%s) return %s;' % (retval['name'], m['attrs'].get('ifnull') or 'E_POINTER'))
        if 'ifset' in m['attrs']:
            checks.append('if (*%s) return %s;' % (retval['name'], m['attrs']['ifset']))
    if 'argsfirst' in m['attrs']:
        body.append('    return com::impl::boundary<Derived>(%s::iid, [&]() -> HRESULT {' % iface['name'])
        body.append('      auto value = %s;' % call)
        body.extend('      ' + c for c in checks)
        call = 'std::move(value)'
    else:
        body.extend('    ' + c for c in checks)
        body.append('    return com::impl::boundary<Derived>(%s::iid, [&]() -> HRESULT {' % iface['name'])
    if 'replacesout' in m['attrs']:
        body.append('      if (*%s) (*%s)->Release();' % (retval['name'], retval['name']))
    body.append('      ' + store % call)
    body.append('      return S_OK;')
    body.append('    });')
    body.append('  }')
    return decl, body


def own_checks(types, iface, m):
    """A member that takes its parameters as they stand and answers its own HRESULT."""
    name = plain_name(iface, m)
    params = ', '.join('%s %s' % (types.cxx(p['type']), p['name']) for p in m['params'])
    args = ', '.join(p['name'] for p in m['params'])
    body = ['  HRESULT %s(%s) override {' % (method_name(m), params),
            '    return com::impl::boundary<Derived>(%s::iid, [&] { return self().%s(%s); });' % (
                iface['name'], name, args),
            '  }']
    return 'HRESULT %s(%s);' % (name, params), body


def implementation(types, iface):
    """The implementation base IFooImpl<Derived> and the declaration block TARNEX_DECL_IFOO."""
    name, base = iface['name'], iface['base']
    if base in types.ifaces:
        parent = '%sImpl<Derived, I>' % base
    elif base == 'IDispatch':
        parent = 'com::Dual<I>'
    else:
        parent = 'I'
    out = ['// Implements %s by calling the plain members that TARNEX_DECL_%s declares.' % (name, name.upper()),
           'template <class Derived, class I = %s>' % name,
           'class %sImpl : public %s {' % (name, parent), ' public:', '  using Interface = I;', '']
    decls = []
    for m in iface['members']:
        decl, body = shim(types, iface, m)
        decls.append(decl)
        out.extend(body)
    out.extend(['', ' private:', '  Derived& self() { return static_cast<Derived&>(*this); }', '};', ''])
    lines = ['template <class, class> friend class ::%sImpl;' % name] + decls
    if base in types.ifaces:
        lines.insert(0, 'TARNEX_DECL_%s' % base.upper())
    out.append('#define TARNEX_DECL_%s \\' % name.upper())
    out.extend('  %s \\' % line for line in lines[:-1])
    out.append('  %s' % lines[-1])
    out.append('')
    return out


def write(path, text):
    if os.path.exists(path) and open(path, encoding='utf-8').read() == text:
        return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
