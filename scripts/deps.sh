#!/bin/sh
# Installs the Debian packages the build, the tests and the benchmarks need, when missing.
set -eu
packages="g++ cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  libsqlite3-dev zlib1g-dev libisal-dev libpcre2-dev libcurl4-openssl-dev libssl-dev libjpeg-dev libssh-dev
  python3 python3-dbf python3-dbfread python3-openpyxl python3-pil python3-xlrd python3-msoffcrypto-tool dbview pgdbf libdbd-xbase-perl locales
  unzip zip openssl openssh-server"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
fi
