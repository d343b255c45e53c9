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
import re
import sys

TOKEN = re.compile(r'\s*(?:(//[^\n]*|/\*.*?\*/)|("(?:[^"\\]|\\.)*")|([A-Za-z_][A-Za-z0-9_]*)|'
                   r'(-?0[xX][0-9A-Fa-f]+|-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?)|([\[\](){};,*:=.-]))', re.S)

SCALARS = {
    'long': ('LONG', 'VT_I4'), 'int': ('INT', 'VT_I4'), 'short': ('SHORT', 'VT_I2'),
    'double': ('double', 'VT_R8'), 'float': ('float', 'VT_R4'), 'BYTE': ('BYTE', 'VT_UI1'),
    'unsigned char': ('BYTE', 'VT_UI1'), 'BSTR': ('BSTR', 'VT_BSTR'), 'VARIANT': ('VARIANT', 'VT_VARIANT'),
    'unsigned long': ('ULONG', 'VT_UI4'), 'VARIANT_BOOL': ('VARIANT_BOOL', 'VT_BOOL'), 'DATE': ('DATE', 'VT_DATE'), 'CURRENCY': ('CY', 'VT_CY'),
    'CY': ('CY', 'VT_CY'), 'OLE_COLOR': ('LONG', 'VT_I4'), 'IUnknown': ('IUnknown', 'VT_UNKNOWN'),
    'IDispatch': ('IDispatch', 'VT_DISPATCH'),
}


# Member attributes: the type library's own, then those of the implementation side.
MEMBER_ATTRIBUTES = {'id', 'propget', 'propput', 'propputref', 'restricted', 'hidden', 'helpstring', 'helpcontext',
                     'vararg', 'defaultcollelem', 'nonbrowsable', 'bindable',
                     'ifnull', 'ifset', 'argsfirst', 'replacesout', 'rawout', 'ownchecks', 'raw'}


class IdlError(Exception):
    pass


class Clash(IdlError):
    """Two declarations that a type library cannot hold both; the text names file and line."""


def tokenize(text):
    """The tokens of `text` and the line of each."""
    pos, out, lines, line = 0, [], [], 1
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            if text[pos:].strip() == '':
                break
            raise IdlError('cannot read: ' + text[pos:pos + 40])
        start = m.end() - len(m.group(0).lstrip())
        line += text.count('\n', pos, start)
        pos = m.end()
        if m.group(1):
            line += m.group(1).count('\n')
            continue
        tok = next(g for g in m.groups()[1:] if g is not None)
        out.append(tok)
        lines.append(line)
        line += tok.count('\n')
    return out, lines


class Parser:
    def __init__(self, tokens, lines):
        self.t, self.lines, self.i = tokens, lines, 0

    def line(self):
        """The line of the next token."""
        return self.lines[min(self.i, len(self.lines) - 1)] if self.lines else 1

    def peek(self, k=0):
        return self.t[self.i + k] if self.i + k < len(self.t) else None

    def take(self, expected=None):
        tok = self.peek()
        if tok is None or (expected is not None and tok != expected):
            raise IdlError('expected %r, found %r near %s' % (expected, tok, ' '.join(self.t[max(0, self.i - 8):self.i + 4])))
        self.i += 1
        return tok

    def accept(self, tok):
        if self.peek() == tok:
            self.i += 1
            return True
        return False

    def attributes(self):
        attrs = {}
        if not self.accept('['):
            return attrs
        while True:
            name = self.take()
            args = None
            if self.accept('('):
                depth, parts = 1, []
                while True:
                    tok = self.take()
                    if tok == '(':
                        depth += 1
                    elif tok == ')':
                        depth -= 1
                        if depth == 0:
                            break
                    parts.append(tok)
                args = ''.join(parts) if name == 'uuid' else ' '.join(parts)
            attrs[name] = args
            if self.accept(']'):
                return attrs
            self.take(',')


def unquote(s):
    return s[1:-1].replace('\\"', '"').replace('\\\\', '\\') if s and s.startswith('"') else s


class Library:
    def __init__(self):
        self.name = None
        self.line = 1
        self.attrs = {}
        self.enums = []        # (name, [(item, value)])
        self.interfaces = []   # dicts
        self.coclasses = []
        self.imports = []


def parse(path):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    p = Parser(*tokenize(text))
    lib = Library()
    while p.peek() is not None:
        if p.accept('import'):
            lib.imports.append(unquote(p.take()))
            p.take(';')
            continue
        lib.line = p.line()
        attrs = p.attributes()
        p.take('library')
        lib.name = p.take()
        lib.attrs = attrs
        p.take('{')
        while not p.accept('}'):
            parse_item(p, lib)
        p.accept(';')
    refuse_clashes(lib, path)
    return lib


def refuse_clashes(lib, path):
    """Refuses what a type library cannot hold: two members of one interface with one dispatch
    id, a name given twice (but a property's accessors share theirs), one GUID for two things."""
    def refuse(line, clash):
        raise Clash('%s:%d: %s' % (path, line, clash))

    holders = {}
    things = [('library ' + lib.name, lib.attrs, lib.line)]
    things += [('interface ' + i['name'], i['attrs'], i['line']) for i in lib.interfaces]
    things += [('coclass ' + c['name'], c['attrs'], c['line']) for c in lib.coclasses]
    for what, attrs, line in things:
        guid = (attrs.get('uuid') or '').upper()
        if guid in holders:
            refuse(line, 'GUID %s of %s is already that of %s (line %d)' % (guid, what, *holders[guid]))
        if guid:
            holders[guid] = (what, line)
    for iface in lib.interfaces:
        named, numbered = {}, {}
        for m in iface['members']:
            kinds = named.setdefault(m['name'].lower(), {})
            if 'method' in kinds or m['kind'] in kinds or (kinds and m['kind'] == 'method'):
                first = next(iter(kinds.values()))
                refuse(m['line'], '%s.%s is declared twice (first at line %d)' % (iface['name'], m['name'], first['line']))
            kinds[m['kind']] = m
            number = dispid_number(m['attrs']['id'])
            first = numbered.setdefault(number, m)
            if first['name'].lower() != m['name'].lower():
                refuse(m['line'], 'dispatch id %s of %s.%s is already that of %s (line %d)'
                       % (m['attrs']['id'], iface['name'], m['name'], first['name'], first['line']))


def dispid_number(text):
    """A member's dispatch id as a number, whichever way it is written."""
    text = text.replace(' ', '')
    known = {'DISPID_VALUE': 0, 'DISPID_NEWENUM': -4}
    if text in known:
        return known[text]
    try:
        return int(text, 0)
    except ValueError:
        return text


def parse_type(p):
    while p.peek() in ('const', 'enum', 'struct'):
        p.take()
    if p.accept('unsigned'):
        base = 'unsigned ' + p.take()
    elif p.accept('SAFEARRAY'):
        p.take('(')
        base = ('SAFEARRAY', parse_type(p))
        p.take(')')
    else:
        base = p.take()
    stars = 0
    while p.accept('*'):
        stars += 1
    return (base, stars)


def parse_member(p):
    line = p.line()
    member = parse_method(p, p.attributes())
    member['line'] = line
    return member


def parse_method(p, attrs):
    ret = p.take()
    name = p.take()
    p.take('(')
    params = []
    if p.accept('void'):
        p.take(')')
    elif not p.accept(')'):
        while True:
            pattrs = p.attributes()
            ptype = parse_type(p)
            pname = p.take()
            params.append({'attrs': pattrs, 'type': ptype, 'name': pname})
            if p.accept(')'):
                break
            p.take(',')
    p.take(';')
    if 'id' not in attrs:
        raise IdlError('member %s has no id' % name)
    unknown = set(attrs) - MEMBER_ATTRIBUTES
    if unknown:
        raise IdlError('member %s has unknown attributes: %s' % (name, ', '.join(sorted(unknown))))
    kind = 'propget' if 'propget' in attrs else 'propputref' if 'propputref' in attrs else 'propput' if 'propput' in attrs else 'method'
    return {'name': name, 'attrs': attrs, 'params': params, 'kind': kind, 'ret': ret}


def parse_item(p, lib):
    if p.accept('importlib'):
        p.take('(')
        p.take()
        p.take(')')
        p.take(';')
        return
    if p.accept('typedef'):
        p.attributes()
        p.take('enum')
        if p.peek() != '{':
            p.take()
        p.take('{')
        items, value = [], -1
        while not p.accept('}'):
            p.attributes()
            item = p.take()
            if p.accept('='):
                tok = p.take()
                if tok == '-':
                    tok = '-' + p.take()
                value = int(tok, 0)
            else:
                value += 1
            items.append((item, value))
            p.accept(',')
        name = p.take()
        p.take(';')
        lib.enums.append((name, items))
        return
    line = p.line()
    attrs = p.attributes()
    kw = p.take()
    name = p.take()
    if kw in ('interface', 'dispinterface') and p.accept(';'):
        return
    if kw == 'interface':
        p.take(':')
        base = p.take()
        p.take('{')
        members = []
        while not p.accept('}'):
            members.append(parse_member(p))
        p.accept(';')
        lib.interfaces.append({'name': name, 'base': base, 'attrs': attrs, 'members': members, 'disp': False,
                               'line': line})
    elif kw == 'dispinterface':
        p.take('{')
        members = []
        while not p.accept('}'):
            if p.peek() in ('properties', 'methods') and p.peek(1) == ':':
                p.take()
                p.take(':')
                continue
            members.append(parse_member(p))
        p.accept(';')
        lib.interfaces.append({'name': name, 'base': 'IDispatch', 'attrs': attrs, 'members': members, 'disp': True,
                               'line': line})
    elif kw == 'coclass':
        p.take('{')
        items = []
        while not p.accept('}'):
            iattrs = p.attributes()
            p.take()
            iname = p.take()
            p.take(';')
            items.append((iname, iattrs))
        p.accept(';')
        lib.coclasses.append({'name': name, 'attrs': attrs, 'items': items, 'line': line})
    else:
        raise IdlError('unknown declaration ' + kw)


class Types:
    def __init__(self, libs):
        self.enums = {e[0] for l in libs for e in l.enums}
        self.ifaces = {i['name']: i for l in libs for i in l.interfaces}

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
    h = ['#pragma once', '// Generated from %s.idl: do not edit.' % lib.name, '#include <cstdint>',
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
                h.append('  static HRESULT %s(com::ConnectionPoint& point%s);' % (m['name'], ', ' + params if params else ''))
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
        default = next((n for n, a in c['items'] if 'default' in a and 'source' not in a), c['items'][0][0] if c['items'] else None)
        source = next((n for n, a in c['items'] if 'source' in a and 'default' in a), None)
        h.append('    {CLSID_%s, "%s", %s, %s, %s, %s},' % (
            c['name'], c['name'], cstr(unquote(c['attrs'].get('helpstring'))),
            'false' if 'noncreatable' in c['attrs'] else 'true',
            '&%s::iid' % default if default else 'nullptr', '&%s::iid' % source if source else 'nullptr'))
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
                    cstr(unquote(d.replace(' ', '')) if not d.startswith('"') else unquote(d)) if d is not None else 'nullptr'))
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
        cpp.append('  static const Table table{%s, %d, "%s"};' % ('%s_members' % name if count else 'nullptr', count, name))
        cpp.append('  return table;')
        cpp.append('}')
        cpp.append('')
    for i in lib.interfaces:
        if not i['disp']:
            continue
        for m in i['members']:
            params = ', '.join('%s %s' % (types.cxx(p['type']), p['name']) for p in m['params'])
            cpp.append('HRESULT %sFire::%s(com::ConnectionPoint& point%s) {' % (i['name'], m['name'], ', ' + params if params else ''))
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
    out.extend('  %s \\' % l for l in lines[:-1])
    out.append('  %s' % lines[-1])
    out.append('')
    return out


def write(path, text):
    if os.path.exists(path) and open(path, encoding='utf-8').read() == text:
        return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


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
