#!/usr/bin/env bash
# A local TLS proxy to try the secure page (service worker, installation, clipboard) from a phone on
# the same network: Debian's nginx in front of a vexolune-server, with a self-signed certificate made
# by openssl under DIR on first use (and again when this machine's addresses change). The locations
# are deploy/nginx/vexolune-proxy.conf, as on a public host.
#   scripts/tls-proxy.sh LISTEN_HOST LISTEN_PORT UPSTREAM_PORT [DIR]
# Runs nginx in the foreground until it is stopped (SIGTERM/SIGINT). DIR defaults to build/tls.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
listen_host=${1:?listen host}
listen_port=${2:?listen port}
upstream_port=${3:?upstream port}
dir=${4:-$repo/build/tls}
mkdir -p "$dir/tmp"
dir=$(cd "$dir" && pwd)

for tool in nginx openssl; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || {
    echo "error: $tool is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

# The names the certificate holds: this machine by name and by every address a phone may use.
names="DNS:localhost,IP:127.0.0.1,IP:::1"
for a in $(hostname -I 2>/dev/null || true); do names="$names,IP:$a"; done
if [ ! -f "$dir/cert.pem" ] || [ ! -f "$dir/key.pem" ] || [ "$(cat "$dir/names" 2>/dev/null)" != "$names" ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
    -subj "/CN=vexolune local trial" -addext "subjectAltName=$names" \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>"$dir/openssl.log" || {
    cat "$dir/openssl.log" >&2
    exit 1
  }
  chmod 600 "$dir/key.pem"
  echo "$names" >"$dir/names"
  echo "tls: made a self-signed certificate for $names ($dir/cert.pem)"
fi

shown=$listen_host
case "$listen_host" in *:*) shown="[$listen_host]" ;; esac
cat >"$dir/nginx.conf" <<CONF
# Written by scripts/tls-proxy.sh; made again at each start.
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
daemon off;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $dir/tmp/body;
    proxy_temp_path $dir/tmp/proxy;
    fastcgi_temp_path $dir/tmp/fastcgi;
    uwsgi_temp_path $dir/tmp/uwsgi;
    scgi_temp_path $dir/tmp/scgi;
    client_header_timeout 5s;
    keepalive_timeout 30s;
    client_max_body_size 1k;
    upstream vexolune {
        server 127.0.0.1:$upstream_port;
        keepalive 16;
    }
    server {
        listen $shown:$listen_port ssl http2;
        ssl_certificate $dir/cert.pem;
        ssl_certificate_key $dir/key.pem;
        ssl_protocols TLSv1.2 TLSv1.3;
        include $repo/deploy/nginx/vexolune-proxy.conf;
    }
}
CONF
# Run as root, the workers take nobody's rights; they read nothing of DIR (the master loads the keys).
exec "$nginx_bin" -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf"
