# One application for the web server's tests, wrapped in PEP 3333's own
# checker: a wrong environment or start_response use fails the request.
import json
import time
from urllib.parse import parse_qs
from wsgiref.validate import validator


def _application(environ, start_response):
    path = environ.get('PATH_INFO', '')
    if path == '/raise':
        raise ValueError('<x>')
    if path == '/sleep':
        time.sleep(31)
    if path.startswith('/flask/'):
        from flaskapp import app
        return app(environ, start_response)
    length = int(environ.get('CONTENT_LENGTH') or 0)
    body = environ['wsgi.input'].read(length) if length else b''
    # What a page asks the program through the application (the reference
    # server has no program to ask).
    if path in ('/rpc', '/builtin'):
        import vrin
        if path == '/rpc':
            reply = vrin.executeJSONRPC(body.decode('utf-8')).encode()
        else:
            vrin.executebuiltin(body.decode('utf-8'), True)
            reply = b'{}'
        start_response('200 OK', [('Content-Type', 'application/json')])
        return [reply]
    answer = {
        'method': environ['REQUEST_METHOD'],
        'path': path,
        'query': environ.get('QUERY_STRING', ''),
        'test': environ.get('HTTP_X_TEST', ''),
        'port': environ['SERVER_PORT'],
        # The reference server makes up a type for requests without one.
        'type': environ.get('CONTENT_TYPE', '') if length else '',
        'body': body.decode('latin-1'),
    }
    if environ.get('CONTENT_TYPE', '').startswith('application/x-www-form-urlencoded'):
        answer['form'] = {k: v for k, v in parse_qs(body.decode('latin-1')).items()}
    start_response('200 OK', [('Content-Type', 'application/json'),
                              ('X-Twice', 'one'), ('X-Twice', 'two')])
    return [b'{"answer": ', json.dumps(answer, sort_keys=True).encode(), b'', b'}']


application = validator(_application)
