#!/bin/sh
# Makes sure the Debian packages that a make target needs are installed.
# Usage: tools/deps.sh build|run|test
# Missing packages are installed with apt-get when we are root (or have sudo without a
# password); otherwise the script names them and stops.
set -u
build="cmake g++ make pkg-config libpng-dev libgif-dev libtelnet-dev libgtest-dev libbenchmark-dev"
frontends="libsdl2-dev libtermkey-dev"
testing="clang libclang-rt-14-dev xvfb xauth xdotool tmux libvterm-dev dos2unix evilwm
  inetutils-inetd inetutils-telnetd vttest"
case "${1:-build}" in
  build) want="$build" ;;
  run) want="$build $frontends" ;;
  test) want="$build $frontends $testing" ;;
  *) echo "usage: $0 build|run|test" >&2; exit 2 ;;
esac
missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  apt_get="apt-get"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  apt_get="sudo apt-get"
else
  echo "GLYPHEX needs these Debian packages:$missing" >&2
  echo "Install them with: sudo apt-get install$missing" >&2
  exit 1
fi
echo "Installing:$missing" >&2
$apt_get update -qq >/dev/null &&
  DEBIAN_FRONTEND=noninteractive $apt_get install -y -qq --no-install-recommends $missing >/dev/null ||
  { echo "apt-get could not install:$missing" >&2; exit 1; }
