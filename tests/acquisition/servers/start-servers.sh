#!/usr/bin/env bash
# Starts the HTTPS servers of the acquisition tests on 127.0.0.1: nginx with a throwaway CA and server
# certificate made here, and our fault-injecting server. Writes STATE_DIR/servers.env with their ports.
# Usage: start-servers.sh STATE_DIR
set -euo pipefail
state=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
"$here/stop-servers.sh" "$state" || true
rm -rf "$state"
mkdir -p "$state"/{www,logs,tmp,certs}
certs=$state/certs

# The system's interpreter starts fastest; any python3 will do.
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3)
# Four free ports at once: nginx, the fault server, the fault server with the other host's certificate, and the
# fault server over plain HTTP.
read -r nginx_port fault_port wrong_port plain_port < <("$py" -c '
import socket
socks = [socket.socket() for _ in range(4)]
for s in socks: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in socks])
for s in socks: s.close()')

# A throwaway CA, a server certificate for 127.0.0.1 and one for another host name.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=Restorix Test CA" \
  -keyout "$certs/ca.key" -out "$certs/ca.pem" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
make_cert() { # name san
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=$1" \
    -keyout "$certs/$1.key" -out "$certs/$1.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" > "$certs/$1.ext"
  openssl x509 -req -in "$certs/$1.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
    -days 2 -extfile "$certs/$1.ext" -out "$certs/$1.pem" 2>/dev/null
}
make_cert server "IP:127.0.0.1,DNS:localhost"
make_cert wronghost "DNS:wrong.example"

user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
cat > "$state/nginx.conf" <<CONF
$user_line
worker_processes 1;
daemon on;
pid $state/nginx.pid;
error_log $state/logs/error.log warn;
events { worker_connections 256; }
http {
  default_type application/octet-stream;
  log_format rsx '\$request_method \$uri \$status "\$http_range" "\$http_user_agent" \$connection';
  access_log $state/logs/access.log rsx;
  client_body_temp_path $state/tmp/body;
  proxy_temp_path $state/tmp/proxy;
  fastcgi_temp_path $state/tmp/fastcgi;
  uwsgi_temp_path $state/tmp/uwsgi;
  scgi_temp_path $state/tmp/scgi;
  sendfile on;
  server {
    listen 127.0.0.1:$nginx_port ssl;
    server_name localhost;
    ssl_certificate $certs/server.pem;
    ssl_certificate_key $certs/server.key;
    root $state/www;
  }
}
CONF
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
"$nginx_bin" -p "$state" -c "$state/nginx.conf" -e "$state/logs/error.log"

nohup "$py" "$here/fault_server.py" --certs "$certs" --port "$fault_port" --wrong-port "$wrong_port" --plain-port "$plain_port" \
  --log "$state/logs/fault-requests.log" >"$state/logs/fault-server.out" 2>&1 &
echo $! > "$state/fault.pid"

wait_port() {
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "server on port $1 did not start" >&2
  return 1
}
wait_port "$nginx_port"
wait_port "$fault_port"
wait_port "$wrong_port"
wait_port "$plain_port"
cat > "$state/servers.env" <<ENV
NGINX_PORT=$nginx_port
FAULT_PORT=$fault_port
WRONGHOST_PORT=$wrong_port
PLAIN_PORT=$plain_port
ENV
