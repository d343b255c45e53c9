"""The rules a type library must keep: its members' attributes, and no two declarations it cannot
hold both."""


class IdlError(Exception):
    pass


class Clash(IdlError):
    """Two declarations that a type library cannot hold both; the text names file and line."""


# Member attributes: the type library's own, then those of the implementation side.
MEMBER_ATTRIBUTES = {'id', 'propget', 'propput', 'propputref', 'restricted', 'hidden', 'helpstring', 'helpcontext',
                     'vararg', 'defaultcollelem', 'nonbrowsable', 'bindable',
                     'ifnull', 'ifset', 'argsfirst', 'replacesout', 'rawout', 'ownchecks', 'raw'}


def refuse_unknown_attributes(name, attrs):
    """A member needs its dispatch id and takes only the attributes this generator knows."""
    if 'id' not in attrs:
        raise IdlError('member %s has no id' % name)
    unknown = set(attrs) - MEMBER_ATTRIBUTES
    if unknown:
        raise IdlError('member %s has unknown attributes: %s' % (name, ', '.join(sorted(unknown))))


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
                refuse(m['line'], '%s.%s is declared twice (first at line %d)'
                       % (iface['name'], m['name'], first['line']))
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
