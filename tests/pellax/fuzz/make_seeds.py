#!/usr/bin/env python3
"""Writes seed datagrams for the fuzzer: the client's request, answers with
connection and game servers, a report packet and a speed-test answer."""
import struct
import sys


def string(text):
    raw = text.encode() + b'\0'
    return struct.pack('>I', len(raw)) + raw


def pkg(cmd, body, ver=11, seq=1):
    return struct.pack('>HHHHiI', 30066, 16, len(body), cmd, ver, seq) + body


def get_res(connds, games, qos=0):
    body = struct.pack('>HHHH', 50, qos, 3, 0x1C)
    body += b''.join(struct.pack('>iii', i, i * 2, 60) for i in range(qos))
    body += struct.pack('>I', len(connds))
    body += b''.join(string(c) + struct.pack('>I', 8000) for c in connds)
    body += string('255.255.0.0') + struct.pack('>i', len(games))
    body += b''.join(string(g) for g in games)
    return body


def report():
    ints = [1, 2, 3]
    strs = ['', 'mac', 'launch', '', 'pc', '']
    comm = struct.pack('>i', len(ints)) + b''.join(struct.pack('>i', i) for i in ints)
    comm += struct.pack('>i', len(strs)) + b''.join(string(s) for s in strs)
    item = struct.pack('>iii', 16307, 0, 2) + comm
    body = struct.pack('>i', 1) + string('client') + string('server') + struct.pack('>i', 1)
    return body + item + struct.pack('>i', 1)


seeds = {
    'get_req': pkg(3, struct.pack('>iHH', 100, 0x18, 0)),
    'get_req_spd': pkg(3, struct.pack('>iHHHHHH', 0, 2, 1, 30, 4, 0, 0)),
    'get_res_self': pkg(4, get_res(['127.0.0.1'], [])),
    'get_res_full': pkg(4, get_res(['10.0.0.%d' % i for i in range(4)],
                                   ['192.168.0.%d' % i for i in range(6)], qos=3)),
    'get_res_v10': pkg(4, get_res(['127.0.0.2'], ['1.1.1.1']), ver=10),
    'report': pkg(5, report()),
    'spd_res': pkg(2, struct.pack('>iiiiii', 1, 2, 3, 4, 5, 6)),
    'bad_cmd': pkg(9, b''),
}
for name, data in seeds.items():
    with open('%s/%s' % (sys.argv[1], name), 'wb') as f:
        f.write(data)
