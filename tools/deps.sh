#!/bin/sh
# Makes sure the Debian packages that a make target needs are installed.
# Usage: tools/deps.sh [--check] build|run|test
# Missing packages are installed with apt-get when we are root (or have sudo without a
# password), saying which; otherwise, or with --check, the script names them and stops.
set -u
check=""
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
build="cmake g++ make pkg-config libpng-dev libgif-dev libtelnet-dev libssh-dev
  libtomlplusplus-dev libgtest-dev lrzsz
  python3-fonttools"
frontends="libsdl2-dev libtermkey-dev libsixel-dev"
testing="clang clang-format libclang-rt-14-dev xvfb xauth xdotool tmux libvterm-dev dos2unix evilwm
  inetutils-inetd inetutils-telnetd vttest chromium openssh-server openssh-client parallel
  ansilove xterm xfonts-base kitty"
case "${1:-build}" in
  build) want="$build" ;;
  run) want="$build $frontends" ;;
  test) want="$build $frontends $testing" ;;
  *) echo "usage: $0 [--check] build|run|test" >&2; exit 2 ;;
esac
missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ -n "$check" ]; then
  echo "GLYPHEX needs these Debian packages:$missing" >&2
  echo "Install them with: make deps (as root), or: sudo apt-get install$missing" >&2
  exit 1
fi
if [ "$(id -u)" = 0 ]; then
  apt_get="apt-get"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  apt_get="sudo apt-get"
else
  echo "GLYPHEX needs these Debian packages:$missing" >&2
  echo "Install them with: sudo apt-get install$missing" >&2
  exit 1
fi
echo "Installing the Debian packages that are missing:$missing" >&2
$apt_get update -q &&
  DEBIAN_FRONTEND=noninteractive $apt_get install -y -q --no-install-recommends $missing ||
  { echo "apt-get could not install:$missing" >&2; exit 1; }
