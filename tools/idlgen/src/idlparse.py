"""The parser of a type library's .idl file."""
import re

from idlcheck import IdlError, refuse_clashes, refuse_unknown_attributes

TOKEN = re.compile(r'\s*(?:(//[^\n]*|/\*.*?\*/)|("(?:[^"\\]|\\.)*")|([A-Za-z_][A-Za-z0-9_]*)|'
                   r'(-?0[xX][0-9A-Fa-f]+|-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?)|([\[\](){};,*:=.-]))', re.S)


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
            near = ' '.join(self.t[max(0, self.i - 8):self.i + 4])
            raise IdlError('expected %r, found %r near %s' % (expected, tok, near))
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
    refuse_unknown_attributes(name, attrs)
    kind = next((k for k in ('propget', 'propputref', 'propput') if k in attrs), 'method')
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
