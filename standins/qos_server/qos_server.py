#!/usr/bin/env python3
"""Loopback stand-in of the platform's UDP QOS server and its connection
servers, written independently of the client's encoder.

  qos_server.py [--bind 127.0.0.1] [--port 8000] [--answer MODE]
                [--other IP:PORT] [--lifetime SECONDS] [--port-file FILE]
                [--log FILE]

MODE: self (lists itself first), other (lists --other first), empty,
too-many (33 servers), silent, wrong-seq-once, wrong-cmd-once, version9,
connd (answers a connection-server request with what it asked for).
Every request is appended to --log as one JSON line. Binds loopback
addresses only and stops after --lifetime seconds.
"""
import argparse
import json
import select
import socket
import struct
import sys
import time

MAGIC, PROTO_VERSION = 30066, 11
QOS_SPDTST_RES, QOS_GET_REQ, QOS_GET_RES = 2, 3, 4
MAX_CONNDIP = 32


def string(text):
    raw = text.encode() + b'\0'
    return struct.pack('>I', len(raw)) + raw


def get_res_body(flags, connds, game_servers, mask='255.255.255.0'):
    body = struct.pack('>HHHH', 90, 0, 2, flags)  # Score, QosNum, GroupID, QosResFlag
    body += struct.pack('>I', len(connds))
    for ip, port in connds:
        body += string(ip) + struct.pack('>I', port)
    body += string(mask) + struct.pack('>i', len(game_servers))
    body += b''.join(string(ip) for ip in game_servers)
    return body


def datagram(cmd, seq, body, version=PROTO_VERSION):
    return struct.pack('>HHHHiI', MAGIC, 16, len(body), cmd, version, seq) + body


def parse_request(data):
    if len(data) < 16:
        return None
    magic, head_len, body_len, cmd, version, seq = struct.unpack_from('>HHHHiI', data)
    request = {'cmd': cmd, 'seq': seq, 'version': version, 'length': len(data)}
    if cmd == QOS_GET_REQ and len(data) >= head_len + 8:
        business_id, flags, _ = struct.unpack_from('>iHH', data, head_len)
        request.update(business_id=business_id, flags=flags)
    return request


class Server:
    def __init__(self, args, sock):
        self.args, self.sock = args, sock
        self.host, self.port = sock.getsockname()
        self.count = 0

    def connds(self):
        me = (self.host, self.port)
        if self.args.answer == 'empty':
            return []
        if self.args.answer == 'other':
            ip, port = self.args.other.split(':')
            return [(ip, int(port)), me]
        if self.args.answer == 'too-many':
            return [me] * MAX_CONNDIP
        return [me]

    def answer(self, request):
        first = self.count == 1
        seq, cmd, version = request['seq'], QOS_GET_RES, PROTO_VERSION
        if self.args.answer == 'wrong-seq-once' and first:
            seq = (seq - 1) & 0xFFFFFFFF
        if self.args.answer == 'wrong-cmd-once' and first:
            cmd = QOS_SPDTST_RES
        if self.args.answer == 'version9':
            version = 9
        body = get_res_body(request.get('flags', 0), self.connds(), ['10.20.30.1', '10.20.30.2'])
        data = bytearray(datagram(cmd, seq, body, version))
        if self.args.answer == 'too-many':
            struct.pack_into('>I', data, 24, MAX_CONNDIP + 1)
        return bytes(data)

    def serve(self, data, peer):
        request = parse_request(data)
        if request is None:
            return
        self.count += 1
        request['time'] = time.time()
        if self.args.log:
            with open(self.args.log, 'a') as log:
                log.write(json.dumps(request) + '\n')
        if request['cmd'] == QOS_GET_REQ and self.args.answer != 'silent':
            self.sock.sendto(self.answer(request), peer)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--answer', default='self')
    parser.add_argument('--other', default='127.0.0.2:8000')
    parser.add_argument('--lifetime', type=float, default=600)
    parser.add_argument('--port-file')
    parser.add_argument('--log')
    args = parser.parse_args()
    if not args.bind.startswith('127.'):
        print('qos_server: loopback addresses only', file=sys.stderr)
        return 2
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((args.bind, args.port))
    server = Server(args, sock)
    if args.port_file:
        with open(args.port_file, 'w') as f:
            f.write('%d\n' % server.port)
    print('qos_server listening on %s:%d' % (server.host, server.port), flush=True)
    end = time.monotonic() + args.lifetime
    while time.monotonic() < end:
        ready, _, _ = select.select([sock], [], [], 0.1)
        if ready:
            data, peer = sock.recvfrom(65536)
            server.serve(data, peer)
    return 0


if __name__ == '__main__':
    sys.exit(main())
