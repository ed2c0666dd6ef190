#!/usr/bin/env python3
"""Builds a Pellax metalib block from a compact description file.

Writes two files: a C++ source holding the block as initialised data, and a
header with the macros and the host structures (natural alignment), whose
every offset and size is pinned by static_assert against the layout written
into the block. The block layout is the one lib_src/pellax/pellax_layout.h
reads.

Description syntax (one item per line, '#' starts a comment):
  lib <name>
  macro <NAME> <value> [description...]
  struct|union <Name> <base version> <current version> [options]
    <entry> <type> [options]            (indented: entries of the meta above)
Meta options: sizeinfo=<field>|<width>  own size into a field of the meta, or
              a prefix of that width; indicator=<field>; minver=<n>.
Entry options: count=<n|MACRO> refer=<field> size=<n|MACRO> (string
              capacity) default=<value> since=<version> select=<path>
              sizeinfo=<path>|<width> id=<n|MACRO>|<min>-<max> (union
              members) nopack.
Paths name a field of the enclosing meta, or a field of a nested struct
field as Outer.Inner.
"""

import argparse
import struct
import sys

SCALARS = {
    # name: (code, size, C type)
    'tinyint': (2, 1, 'int8_t'), 'int8': (2, 1, 'int8_t'), 'char': (2, 1, 'char'),
    'tinyuint': (3, 1, 'uint8_t'), 'uint8': (3, 1, 'uint8_t'), 'byte': (3, 1, 'uint8_t'),
    'uchar': (3, 1, 'unsigned char'),
    'smallint': (5, 2, 'int16_t'), 'int16': (5, 2, 'int16_t'), 'short': (5, 2, 'int16_t'),
    'smalluint': (6, 2, 'uint16_t'), 'uint16': (6, 2, 'uint16_t'), 'ushort': (6, 2, 'uint16_t'),
    'int': (7, 4, 'int32_t'), 'int32': (7, 4, 'int32_t'),
    'uint': (8, 4, 'uint32_t'), 'uint32': (8, 4, 'uint32_t'),
    'long': (9, 4, 'int32_t'), 'ulong': (10, 4, 'uint32_t'),
    'bigint': (11, 8, 'int64_t'), 'int64': (11, 8, 'int64_t'), 'longlong': (11, 8, 'int64_t'),
    'biguint': (12, 8, 'uint64_t'), 'uint64': (12, 8, 'uint64_t'),
    'ulonglong': (12, 8, 'uint64_t'),
    'date': (13, 4, 'uint32_t'), 'time': (14, 4, 'uint32_t'), 'datetime': (15, 8, 'uint64_t'),
    'money': (16, 4, 'int32_t'), 'float': (17, 4, 'float'), 'decimal': (17, 4, 'float'),
    'double': (18, 8, 'double'), 'ip': (19, 4, 'uint32_t'), 'wchar': (20, 2, 'uint16_t'),
    'void': (23, 1, 'char'),
}
STRING, WSTRING = 21, 22
STRING_SIZEINFO = 4

LIB_MAGIC, LIB_BUILD, LIB_WORD = 726, 11, 32
DATA_BASE = 276
META_HEADER, ENTRY_SIZE = 184, 180


class DescError(Exception):
    pass


class Entry:
    def __init__(self, name, type_name, opts, line):
        self.name, self.type_name, self.opts, self.line = name, type_name, opts, line


class Meta:
    def __init__(self, kind, name, base, cur, opts, line):
        self.kind, self.name, self.base, self.cur, self.opts = kind, name, base, cur, opts
        self.line = line
        self.entries = []


def parse(path):
    lib, macros, metas = None, [], []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            text = raw.split('#', 1)[0].rstrip()
            if not text.strip():
                continue
            words = text.split()
            where = '%s:%d' % (path, number)
            if raw[0] in ' \t':
                if not metas:
                    raise DescError('%s: entry outside a meta' % where)
                opts = dict(w.split('=', 1) if '=' in w else (w, '') for w in words[2:])
                metas[-1].entries.append(Entry(words[0], words[1], opts, where))
            elif words[0] == 'lib':
                lib = words[1]
            elif words[0] == 'macro':
                macros.append((words[1], int(words[2], 0), ' '.join(words[3:])))
            elif words[0] in ('struct', 'union'):
                opts = dict(w.split('=', 1) for w in words[4:])
                metas.append(Meta(words[0], words[1], int(words[2]), int(words[3]), opts, where))
            else:
                raise DescError('%s: unknown item %s' % (where, words[0]))
    if lib is None:
        raise DescError('%s: no lib line' % path)
    return lib, macros, metas


class Layout:
    """Host and net layout of every meta and entry."""

    def __init__(self, macros, metas):
        self.macros = {name: value for name, value, _ in macros}
        self.metas = {m.name: m for m in metas}
        self.order = metas
        for meta in metas:
            self.lay_out(meta)

    def number(self, text, where):
        if text in self.macros:
            return self.macros[text]
        try:
            return int(text, 0)
        except ValueError:
            raise DescError('%s: unknown number or macro %s' % (where, text))

    def lay_out(self, meta):
        offset, align, net, size = 0, 1, 0, 0
        for e in meta.entries:
            o = e.opts
            e.count = self.number(o.get('count', '1'), e.line)
            e.since = int(o.get('since', meta.base))
            if e.type_name in SCALARS:
                e.code, unit, e.ctype = SCALARS[e.type_name]
                e.host_unit = e.net_unit = unit
                e.align, e.custom = unit, 0
                e.nested = None
            elif e.type_name in ('string', 'wstring'):
                e.code = STRING if e.type_name == 'string' else WSTRING
                e.custom = self.number(o['size'], e.line)
                e.host_unit, e.net_unit = e.custom, 1 if e.code == STRING else 2
                e.align = 1 if e.code == STRING else 2
                e.ctype = 'char' if e.code == STRING else 'uint16_t'
                e.nested = None
            elif e.type_name in self.metas:
                e.nested = self.metas[e.type_name]
                if not hasattr(e.nested, 'host_size'):
                    raise DescError('%s: %s used before its definition' % (e.line, e.type_name))
                e.code = 0 if e.nested.kind == 'union' else 1
                e.host_unit, e.net_unit = e.nested.host_size, e.nested.min_net
                e.align, e.custom, e.ctype = e.nested.align, 0, '::' + e.nested.name
            else:
                raise DescError('%s: unknown type %s' % (e.line, e.type_name))
            if meta.kind == 'union':
                e.host_offset, e.net_offset = 0, 0
                size = max(size, e.host_unit * e.count)
            else:
                offset = (offset + e.align - 1) // e.align * e.align
                e.host_offset, e.net_offset = offset, net
                offset += e.host_unit * e.count
                net += self.min_net(e)
            align = max(align, e.align)
        if meta.kind == 'struct':
            size = offset
        meta.align = align
        meta.host_size = (size + align - 1) // align * align
        if meta.kind == 'union':
            meta.min_net = min((self.min_net(e) for e in meta.entries), default=0)
        else:
            meta.min_net = net
        if meta.opts.get('sizeinfo', '').isdigit():
            meta.min_net += int(meta.opts['sizeinfo'])

    def min_net(self, e):
        if 'refer' in e.opts:
            return 0
        if e.code in (STRING, WSTRING):
            return e.count * (STRING_SIZEINFO + e.net_unit)
        return e.count * e.net_unit

    def field(self, meta, path, where):
        """(host offset, net offset, entry) of a dotted path inside meta."""
        host = net = 0
        current, entry = meta, None
        for part in path.split('.'):
            if current is None:
                raise DescError('%s: %s is not a struct field path' % (where, path))
            matches = [e for e in current.entries if e.name == part]
            if not matches:
                raise DescError('%s: no field %s in %s' % (where, part, current.name))
            entry = matches[0]
            host += entry.host_offset
            net += entry.net_offset
            current = entry.nested
        return host, net, entry


class Pool:
    """String pool at a known offset from the data base."""

    def __init__(self, base):
        self.base = base
        self.data = bytearray()
        self.index = {}

    def text(self, s):
        raw = s.encode('utf-8') + b'\0'
        if raw not in self.index:
            self.index[raw] = self.base + len(self.data)
            self.data += raw
        return self.index[raw]

    def blob(self, raw):
        at = self.base + len(self.data)
        self.data += raw
        return at


def default_bytes(e, text):
    if e.code == STRING:
        return text.encode('utf-8') + b'\0'
    if e.code == WSTRING:
        return text.encode('utf-16-le') + b'\0\0'
    fmt = {1: 'b', 2: 'h', 4: 'i', 8: 'q'}[e.host_unit]
    value = int(text, 0)
    if e.ctype.startswith('u') or e.ctype == 'unsigned char':
        fmt = fmt.upper()
    if e.ctype in ('float', 'double'):
        return struct.pack('<' + ('f' if e.host_unit == 4 else 'd'), float(text))
    return struct.pack('<' + fmt, value)


def build_block(lib, macros, layout):
    metas = layout.order
    n_meta, n_macro = len(metas), len(macros)
    index_at = 0
    macro_at = index_at + 8 * n_meta
    order_at = macro_at + 16 * n_macro
    meta_at = order_at + 8 * n_meta
    for meta in metas:
        meta.offset = meta_at
        meta.record_size = META_HEADER + ENTRY_SIZE * len(meta.entries)
        meta_at += meta.record_size
    pool_at = meta_at
    pool = Pool(pool_at)
    data = bytearray(pool_at)

    def put(at, fmt, *values):
        struct.pack_into('<' + fmt, data, at, *values)

    for meta in metas:
        m = meta.offset
        put(m + 8, 'iii', meta.base, meta.cur, 0 if meta.kind == 'union' else 1)
        put(m + 28, 'ii', meta.host_size, 0)
        put(m + 36, 'i', meta.min_net)
        put(m + 44, 'i', len(meta.entries))
        put(m + 48, 'i', meta.align)
        put(m + 60, 'i', m)
        minver = int(meta.opts.get('minver', 10 if meta.kind == 'struct' else 0))
        put(m + 88, 'i', minver)
        sizeinfo = meta.opts.get('sizeinfo')
        if sizeinfo:
            if sizeinfo.isdigit():
                put(m + 92, 'i', 0)
                put(m + 100, 'ii', int(sizeinfo), 0)
            else:
                _, net, target = layout.field(meta, sizeinfo, meta.line)
                put(m + 92, 'i', net)
                put(m + 100, 'ii', target.host_unit, -1)
        indicator = meta.opts.get('indicator')
        if indicator:
            host, net, target = layout.field(meta, indicator, meta.line)
            put(m + 108, 'iii', net, host, target.host_unit)
        put(m + 132, 'i', pool.text(meta.name))
        for i, e in enumerate(meta.entries):
            r = m + META_HEADER + i * ENTRY_SIZE
            flags = 0x08 if meta.kind == 'union' else 0
            if 'nopack' in e.opts:
                flags |= 0x2
            if 'refer' not in e.opts and e.code not in (STRING, WSTRING) and e.nested is None:
                flags |= 0x20
            put(r + 4, 'iii', e.since, e.code, pool.text(e.name))
            put(r + 24, 'iiiiii', e.host_unit, e.net_unit, e.custom, e.count, e.net_offset,
                e.host_offset)
            put(r + 68, 'H', flags)
            put(r + 128, 'i', 1)  # ordinary entries: the empty range [1, 0]
            if e.code in (STRING, WSTRING):
                put(r + 80, 'ii', STRING_SIZEINFO, 0)
            sizeinfo = e.opts.get('sizeinfo')
            if sizeinfo and sizeinfo.isdigit():
                put(r + 80, 'ii', int(sizeinfo), 0)
            elif sizeinfo:
                _, net, target = layout.field(meta, sizeinfo, e.line)
                put(r + 72, 'i', net)
                put(r + 80, 'ii', target.host_unit, -1)
            if 'refer' in e.opts:
                host, _, target = layout.field(meta, e.opts['refer'], e.line)
                put(r + 88, 'ii', target.host_unit, host)
            if 'select' in e.opts:
                host, _, target = layout.field(meta, e.opts['select'], e.line)
                put(r + 100, 'ii', target.host_unit, host)
            if e.nested is not None:
                put(r + 120, 'i', e.nested.offset)
            if 'id' in e.opts:
                ids = e.opts['id']
                if '-' in ids[1:]:
                    low, high = ids.split('-', 1)
                    low, high = layout.number(low, e.line), layout.number(high, e.line)
                else:
                    low = high = layout.number(ids, e.line)
                put(r + 124, 'ii', high, low)
            if 'default' in e.opts:
                raw = default_bytes(e, e.opts['default'])
                put(r + 140, 'i', len(raw))
                put(r + 152, 'i', pool.blob(raw))
            else:
                put(r + 152, 'i', -1)
            put(r + 164, 'i', r - m)
    for i, (name, value, text) in enumerate(macros):
        desc = pool.text(text) if text else -1
        put(macro_at + 16 * i, 'iiii', pool.text(name), value, desc, 0)
    for i, meta in enumerate(metas):
        put(order_at + 8 * i, 'ii', meta.offset, meta.record_size)
    by_name = sorted(metas, key=lambda meta: meta.name.encode('utf-8'))
    for i, meta in enumerate(by_name):
        put(index_at + 8 * i, 'ii', pool.text(meta.name), meta.offset)
    body = bytes(data) + bytes(pool.data)
    header = bytearray(DATA_BASE)
    struct.pack_into('<HHII', header, 0, LIB_MAGIC, LIB_BUILD, LIB_WORD, DATA_BASE + len(body))
    struct.pack_into('<i', header, 44, n_meta)
    struct.pack_into('<i', header, 48, n_macro)
    struct.pack_into('<i', header, 84, index_at)
    struct.pack_into('<i', header, 88, macro_at)
    struct.pack_into('<i', header, 92, order_at)
    struct.pack_into('<i', header, 96, pool_at)
    name = lib.encode('utf-8')[:127]
    header[148:148 + len(name)] = name
    return bytes(header) + body


def c_identifier(name):
    return ''.join(c if c.isalnum() else '_' for c in name)


def write_header(path, lib, macros, layout, symbol):
    out = ['// Generated by lib_src/pellax/gen/pellax_gen.py from the %s description.' % lib,
           '// Do not edit: change the description instead.',
           '#pragma once', '', '#include <cstddef>', '#include <cstdint>', '']
    for name, value, text in macros:
        comment = ('  // ' + text) if text else ''
        out.append('constexpr int32_t %s = %d;%s' % (name, value, comment))
    out.append('')
    for meta in layout.order:
        out.append('%s %s {' % (meta.kind, meta.name))
        for e in meta.entries:
            dims = ''
            if e.count != 1:
                dims += '[%d]' % e.count
            if e.code in (STRING, WSTRING):
                dims += '[%d]' % (e.custom // (1 if e.code == STRING else 2))
            out.append('  %s %s%s;' % (e.ctype, e.name, dims))
        out.append('};')
        out.append('static_assert(sizeof(%s) == %d, "host size of %s");'
                   % (meta.name, meta.host_size, meta.name))
        for e in meta.entries:
            out.append('static_assert(offsetof(%s, %s) == %d, "host offset of %s.%s");'
                       % (meta.name, e.name, e.host_offset, meta.name, e.name))
        out.append('')
    out.append('extern const unsigned char %s[];' % symbol)
    out.append('extern const unsigned int %s_size;' % symbol)
    out.append('')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


def write_source(path, header_name, lib, block, symbol):
    out = ['// Generated by lib_src/pellax/gen/pellax_gen.py from the %s description.' % lib,
           '// Do not edit: change the description instead.',
           '#include "%s"' % header_name, '',
           'alignas(8) extern const unsigned char %s[] = {' % symbol]
    for at in range(0, len(block), 16):
        out.append('  ' + ' '.join('0x%02x,' % b for b in block[at:at + 16]))
    out.append('};')
    out.append('extern const unsigned int %s_size = %d;' % (symbol, len(block)))
    out.append('')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('description')
    parser.add_argument('--header', required=True)
    parser.add_argument('--source', required=True)
    parser.add_argument('--include', required=True, help='how the source includes the header')
    parser.add_argument('--binary', help='also write the raw block here')
    args = parser.parse_args()
    try:
        lib, macros, metas = parse(args.description)
        layout = Layout(macros, metas)
        block = build_block(lib, macros, layout)
    except DescError as error:
        print('pellax_gen: %s' % error, file=sys.stderr)
        return 1
    symbol = 'g_%s_metalib' % c_identifier(lib)
    write_header(args.header, lib, macros, layout, symbol)
    write_source(args.source, args.include, lib, block, symbol)
    if args.binary:
        with open(args.binary, 'wb') as f:
            f.write(block)
    return 0


if __name__ == '__main__':
    sys.exit(main())
