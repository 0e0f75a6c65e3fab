#!/usr/bin/env python3
# A loopback stand-in for the tax system's API (version 2) for the tests: the
# shapes of nonce, server-information, invoice, inquiry-by-reference-id and
# inquiry-by-uid; tokens must carry an unused nonce and be signed by the
# certificate in their x5c; invoices are decrypted with this server's key and
# their inner signature checked; a few published checks (tax ID form, totals,
# the reference of a correction, cancellation or return: registered, accepted,
# not a cancellation, not open in another one; type, pattern and buyer on those
# draw warnings).
# Every registration is counted by requestTraceId (GET /stats), a second one
# of the same requestTraceId too: the count shows an invoice sent twice.
#   taxserver.py PORTFILE KEYDIR [FAULTS]
# Faults, each on the first N invoice posts:
#   --lose-first-answer   registers, then closes before answering (the first post)
#   --fail-posts N        answers 500 without registering
#   --stall-posts N       registers, then answers only after --stall-seconds S (3),
#                         longer than the client waits
#   --cut-posts N         registers, then closes halfway through the answer's body
#   --stale-key           the first server-information gives a key id the server
#                         has retired: invoices to it get the error "wrong-key"
import base64, json, os, sys, threading, time, uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

port_file, key_dir = sys.argv[1], sys.argv[2]
lose_first = '--lose-first-answer' in sys.argv


def flag(name, default=0):
    return type(default)(sys.argv[sys.argv.index(name) + 1]) if name in sys.argv else default


fail_posts, stall_posts, cut_posts = flag('--fail-posts'), flag('--stall-posts'), flag('--cut-posts')
stall_seconds = flag('--stall-seconds', 3.0)
stale_key = '--stale-key' in sys.argv
KEY_ID, OLD_KEY_ID = 'test-key-1', 'test-key-0'
key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
public_der = key.public_key().public_bytes(serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
lock = threading.Lock()
nonces, used = set(), set()
invoices = {}  # uid -> dict(referenceNumber, status, errors, fiscalId, seen)
counts = {}    # requestTraceId -> registrations
state = {'posts': 0, 'lost': False, 'infos': 0}


def b64d(s):
    return base64.urlsafe_b64decode(s + '=' * (-len(s) % 4))


def verify_jws(jws):
    h, p, s = jws.split('.')
    header = json.loads(b64d(h))
    cert = x509.load_der_x509_certificate(base64.b64decode(header['x5c'][0]))
    cert.public_key().verify(b64d(s), (h + '.' + p).encode('ascii'), padding.PKCS1v15(), hashes.SHA256())
    if header.get('alg') != 'RS256' or header.get('crit') != ['sigT'] or 'sigT' not in header:
        raise ValueError('bad header')
    return b64d(p)


def decrypt_jwe(jwe):
    h, ek, iv, ct, tag = jwe.split('.')
    header = json.loads(b64d(h))
    if header.get('kid') != KEY_ID:
        raise KeyError(header.get('kid'))
    cek = key.decrypt(b64d(ek), padding.OAEP(mgf=padding.MGF1(hashes.SHA256()), algorithm=hashes.SHA256(), label=None))
    return AESGCM(cek).decrypt(b64d(iv), b64d(ct) + b64d(tag), h.encode('ascii'))


VERHOEFF_D = [[0, 1, 2, 3, 4, 5, 6, 7, 8, 9], [1, 2, 3, 4, 0, 6, 7, 8, 9, 5], [2, 3, 4, 0, 1, 7, 8, 9, 5, 6],
              [3, 4, 0, 1, 2, 8, 9, 5, 6, 7], [4, 0, 1, 2, 3, 9, 5, 6, 7, 8], [5, 9, 8, 7, 6, 0, 4, 3, 2, 1],
              [6, 5, 9, 8, 7, 1, 0, 4, 3, 2], [7, 6, 5, 9, 8, 2, 1, 0, 4, 3], [8, 7, 6, 5, 9, 3, 2, 1, 0, 4],
              [9, 8, 7, 6, 5, 4, 3, 2, 1, 0]]
VERHOEFF_P = [[0, 1, 2, 3, 4, 5, 6, 7, 8, 9], [1, 5, 7, 6, 2, 8, 3, 0, 9, 4], [5, 8, 0, 3, 7, 9, 6, 1, 4, 2],
              [8, 9, 1, 6, 0, 4, 3, 5, 2, 7], [9, 4, 5, 3, 1, 2, 6, 8, 7, 0], [4, 2, 8, 6, 5, 7, 3, 9, 0, 1],
              [2, 7, 9, 3, 8, 0, 6, 4, 1, 5], [7, 0, 4, 6, 9, 1, 3, 2, 5, 8]]


def taxid_errors(packet):
    h = packet['header']
    t = h.get('taxid', '')
    errors = []
    if len(t) != 22:
        return [{'code': '010101', 'message': 'طول شماره مالیاتی نادرست است', 'errorType': 'ERROR'}]
    digits = ''.join(c if c.isdigit() else str(ord(c)) for c in t[:6])
    digits += str(int(t[6:11], 16)).zfill(6) + str(int(t[11:21], 16)).zfill(12) + t[21]
    c = 0
    for i, ch in enumerate(reversed(digits)):
        c = VERHOEFF_D[c][VERHOEFF_P[i % 8][int(ch)]]
    if c != 0:
        errors.append({'code': '010102', 'message': 'رقم کنترلی شماره مالیاتی نادرست است', 'errorType': 'ERROR'})
    if int(t[6:11], 16) != h.get('indatim', 0) // 86400000:
        errors.append({'code': '010103', 'message': 'تاریخ شماره مالیاتی با تاریخ صدور یکی نیست', 'errorType': 'ERROR'})
    body = packet['body']
    if sum(i['tsstam'] for i in body) != h.get('tbill') or sum(i['vam'] for i in body) != h.get('tvam'):
        errors.append({'code': '012001', 'message': 'جمع صورتحساب با اقلام نمی‌خواند', 'errorType': 'ERROR'})
    if h.get('ins', 1) != 1 and not h.get('irtaxid'):
        errors.append({'code': '010601', 'message': 'شماره مالیاتی مرجع ندارد', 'errorType': 'ERROR'})
    return errors


def decided(inv):
    if inv['seen'] < 2:
        return 'IN_PROGRESS'
    return 'FAILED' if inv['errors'] else 'SUCCESS'


def reference_errors(h):
    """Called under the lock: the reference of a referring invoice."""
    ins, ref = h.get('ins', 1), h.get('irtaxid')
    if ins == 1 or not ref:
        return []
    found = [i for i in invoices.values() if i['taxid'] == ref]
    if not found:
        return [{'code': '010602', 'message': 'صورتحساب مرجع ثبت نشده است', 'errorType': 'ERROR'}]
    if found[0]['ins'] == 3:
        return [{'code': '010603', 'message': 'صورتحساب ابطالی نمی‌تواند مرجع باشد', 'errorType': 'ERROR'}]
    if decided(found[0]) != 'SUCCESS':
        return [{'code': '010604', 'message': 'وضعیت صورتحساب مرجع مشخص نشده یا رد شده است', 'errorType': 'ERROR'}]
    for other in invoices.values():
        if other['irtaxid'] != ref:
            continue
        if other['ins'] == 3 and decided(other) != 'FAILED':
            return [{'code': '010605', 'message': 'صورتحساب مرجع ابطال شده است', 'errorType': 'ERROR'}]
        if ins != 3 and other['ins'] in (2, 4) and decided(other) == 'IN_PROGRESS':
            return [{'code': '010606', 'message': 'صورتحساب مرجع در صورتحساب دیگری در جریان است', 'errorType': 'ERROR'}]
    return []


def referring_warnings(h):
    if h.get('ins', 1) == 1:
        return []
    return [{'code': '020601', 'message': 'فیلد ' + f + ' در صورتحساب ارجاعی لازم نیست', 'errorType': 'WARNING'}
            for f in ('inty', 'inp', 'tob', 'bid', 'tinb', 'bpc') if f in h]


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, obj):
        data = json.dumps(obj, ensure_ascii=False).encode('utf-8')
        self.send_response(status)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def authorized(self):
        auth = self.headers.get('Authorization', '')
        if not auth.startswith('Bearer '):
            return False
        try:
            claims = json.loads(verify_jws(auth[7:]))
        except Exception:
            return False
        with lock:
            n = claims.get('nonce')
            if n not in nonces or n in used:
                return False
            used.add(n)
        return True

    def do_GET(self):
        url = urlparse(self.path)
        q = parse_qs(url.query)
        path = url.path.rstrip('/').split('/')[-1]
        if path == 'nonce':
            n = str(uuid.uuid4())
            with lock:
                nonces.add(n)
            return self.answer(200, {'nonce': n, 'expDate': '2030-01-01T00:00:00Z'})
        if path == 'stats':
            with lock:
                return self.answer(200, {'registrations': counts,
                                         'invoices': {i['taxid']: {'ins': i['ins'], 'irtaxid': i['irtaxid'],
                                                                   'status': decided(i), 'header': i['packet']['header'],
                                                                   'body': i['packet']['body']}
                                                      for i in invoices.values()}})
        if not self.authorized():
            return self.answer(401, {'error': 'unauthorized'})
        if path == 'server-information':
            with lock:
                state['infos'] += 1
                kid = OLD_KEY_ID if stale_key and state['infos'] == 1 else KEY_ID
            return self.answer(200, {'serverTime': 0, 'publicKeys': [
                {'key': base64.b64encode(public_der).decode(), 'id': kid, 'algorithm': 'RSA', 'purpose': 1}]})
        if path in ('inquiry-by-reference-id', 'inquiry-by-uid'):
            wanted = q.get('referenceIds', []) if path == 'inquiry-by-reference-id' else q.get('uidList', [])
            out = []
            with lock:
                for w in wanted:
                    found = [u for u, i in invoices.items() if (i['referenceNumber'] == w if path == 'inquiry-by-reference-id' else u == w)]
                    if not found:
                        out.append({'referenceNumber': w if path == 'inquiry-by-reference-id' else None,
                                    'uid': w if path == 'inquiry-by-uid' else None, 'status': 'NOT_FOUND',
                                    'data': None, 'packetType': None, 'fiscalId': None, 'sign': ''})
                        continue
                    u = found[0]
                    inv = invoices[u]
                    # The first look finds it still in progress; it is decided after.
                    inv['seen'] += 1
                    status = 'IN_PROGRESS' if inv['seen'] == 1 else ('FAILED' if inv['errors'] else 'SUCCESS')
                    out.append({'referenceNumber': inv['referenceNumber'], 'uid': u, 'status': status,
                                'data': {'error': inv['errors'] if status == 'FAILED' else [],
                                         'warning': inv['warnings'] if status != 'IN_PROGRESS' else [],
                                         'success': status == 'SUCCESS'},
                                'packetType': 'receive_invoice_confirm', 'fiscalId': inv['fiscalId'],
                                'sign': 'confirmation-' + inv['referenceNumber'] if status == 'SUCCESS' else ''})
            return self.answer(200, out)
        self.answer(404, {})

    def do_POST(self):
        length = int(self.headers.get('Content-Length', '0'))
        raw = self.rfile.read(length)
        if not self.authorized():
            return self.answer(401, {'error': 'unauthorized'})
        with lock:
            state['posts'] += 1
            post = state['posts']
            if post <= fail_posts:
                return self.answer(500, {'error': 'internal'})
        items = json.loads(raw)
        result = []
        for item in items:
            trace = item['header']['requestTraceId']
            try:
                packet = json.loads(verify_jws(decrypt_jwe(item['payload']).decode('ascii')))
                errors = taxid_errors(packet)
            except KeyError:
                result.append({'uid': trace, 'packetType': None, 'referenceNumber': None,
                               'data': None, 'error': {'code': 'wrong-key', 'message': 'کلید رمزگذاری نادرست است'}})
                continue
            with lock:
                counts[trace] = counts.get(trace, 0) + 1
                if trace not in invoices:
                    h = packet['header']
                    invoices[trace] = {'referenceNumber': str(uuid.uuid4()), 'seen': 0,
                                       'errors': errors + reference_errors(h), 'warnings': referring_warnings(h),
                                       'fiscalId': item['header']['fiscalId'], 'taxid': h.get('taxid'),
                                       'ins': h.get('ins', 1), 'irtaxid': h.get('irtaxid'), 'packet': packet}
                result.append({'uid': trace, 'packetType': None, 'referenceNumber': invoices[trace]['referenceNumber'],
                               'data': None})
        with lock:
            lose = lose_first and not state['lost']
            state['lost'] = state['lost'] or lose_first
        if lose:  # registered, but the answer never arrives
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if post <= stall_posts:  # registered; the answer comes after the client stopped waiting
            time.sleep(stall_seconds)
        if post <= cut_posts:  # registered; the answer stops halfway
            data = json.dumps({'timestamp': 0, 'result': result}).encode('utf-8')
            self.send_response(200)
            self.send_header('Content-Type', 'application/json')
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        try:
            self.answer(200, {'timestamp': 0, 'result': result})
        except OSError:
            pass  # the client stopped waiting


server = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
with open(port_file + '.tmp', 'w') as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + '.tmp', port_file)
server.serve_forever()
