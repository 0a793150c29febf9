# Sourced: nginx in front of the services processes, as an ordinary process in a
# prefix folder of its own, from the configuration in server/nginx/.
#   nginx_make_cert DIR                  a self-signed pair for 127.0.0.1 and localhost:
#                                        DIR/cert.pem and DIR/key.pem (kept if there)
#   nginx_render PREFIX LISTEN CERT KEY SITE UPSTREAM...
#                                        writes PREFIX/conf/nginx.conf: LISTEN is
#                                        ADDRESS:PORT, CERT and KEY "" for plain HTTP
#                                        (loopback development only), SITE the built
#                                        site served at / (or "" for none), each
#                                        UPSTREAM a HOST:PORT or unix:PATH (none: the
#                                        services answer 503)
#   nginx_start PREFIX                   starts it in the background, sets nginx_pid
#   nginx_stop                           stops the one nginx_start started
#   nginx_run PREFIX                     becomes nginx, in the foreground

nginx_make_cert() {
  local dir=$1
  [ -f "$dir/cert.pem" ] && [ -f "$dir/key.pem" ] && return 0
  mkdir -p "$dir"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 365 \
    -subj /CN=localhost -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>"$dir/openssl.log" ||
    { cat "$dir/openssl.log" >&2; return 1; }
  chmod 600 "$dir/key.pem"
}

nginx_render() {
  local prefix=$1 listen=$2 cert=$3 key=$4 site=$5 up upstreams="" tls="" template
  shift 5
  template=$(dirname "${BASH_SOURCE[0]}")/../server/nginx/nginx.conf.template
  for up in "$@"; do
    # A process that fails a request is passed over for 5 s, then tried again.
    upstreams+="        server $up max_fails=1 fail_timeout=5s;"$'\n'
  done
  # No process: the door still stands, and says the services cannot answer.
  [ -n "$upstreams" ] || upstreams="        server 127.0.0.1:1 down;"
  if [ -n "$cert" ]; then
    listen+=" ssl http2"
    tls="        ssl_certificate $cert;"$'\n'"        ssl_certificate_key $key;"$'\n'
    tls+="        ssl_protocols TLSv1.2 TLSv1.3;"$'\n'"        ssl_session_cache shared:tolvane_tls:10m;"$'\n'
    tls+="        ssl_session_timeout 1h;"
  fi
  mkdir -p "$prefix/conf" "$prefix/logs" "$prefix/tmp"
  # No site: an empty folder, so every page is a 404.
  if [ -z "$site" ]; then
    site=$prefix/no-site
    mkdir -p "$site"
  fi
  # Started by root, nginx would hand its workers to "nobody", who cannot read a site
  # in root's own home: they read as the site's owner, as anyone else's nginx does.
  local user="# the workers run as the user who starts nginx"
  [ "$(id -u)" -ne 0 ] || user="user $(stat -c %U "$site");"
  TEMPLATE_USER=$user TEMPLATE_PREFIX=$prefix TEMPLATE_LISTEN=$listen TEMPLATE_TLS=$tls \
    TEMPLATE_UPSTREAMS=${upstreams%$'\n'} TEMPLATE_SITE=\"$site\" \
    TEMPLATE_WORKERS=${NGINX_WORKERS:-2} python3 - "$template" >"$prefix/conf/nginx.conf" <<'PY'
import os, sys
text = open(sys.argv[1]).read()
for name in ("USER", "PREFIX", "LISTEN", "TLS", "UPSTREAMS", "SITE", "WORKERS"):
    text = text.replace("@" + name + "@", os.environ["TEMPLATE_" + name])
sys.stdout.write(text)
PY
}

nginx_start() {
  local prefix=$1
  nginx -p "$prefix" -c "$prefix/conf/nginx.conf" -e "$prefix/logs/error.log" -t -q ||
    { echo "nginx refused its configuration ($prefix/conf/nginx.conf)" >&2; return 1; }
  nginx -p "$prefix" -c "$prefix/conf/nginx.conf" -e "$prefix/logs/error.log" &
  nginx_pid=$!
}

nginx_stop() {
  [ -n "${nginx_pid:-}" ] || return 0
  kill -QUIT "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=
}

nginx_run() {
  local prefix=$1
  PATH=$PATH:/usr/sbin
  exec nginx -p "$prefix" -c "$prefix/conf/nginx.conf" -e "$prefix/logs/error.log"
}
