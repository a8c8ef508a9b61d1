-- wrk posts JSONRPC.Ping as a JSON body on every request.
wrk.method = "POST"
wrk.body = '{"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1}'
wrk.headers["Content-Type"] = "application/json"
