# The Debian 12 packages Kalvisto needs to build and test; sourced by the other scripts.
KALVISTO_PACKAGES=(
    g++ cmake ninja-build    # compiler and build
    git                      # the format and tidy checks take their files from git ls-files
    qt6-base-dev             # Qt 6 Widgets and Qt Test, with the offscreen and X11 platform plugins
    libxcb1-dev              # the state of the X11 connection, which a batch looks at before handling events
    xvfb                     # a private X server for the test of a display lost in the middle of a batch
    libjpeg-dev              # libjpeg-turbo through the libjpeg API
    libexiv2-dev             # exiv2: when a picture was taken, from its EXIF metadata
    libgtest-dev             # GoogleTest
    clang-format             # the pinned formatter (version 14 on Debian 12)
    fonts-dejavu-core        # a fixed-pitch face for the window; the window tests' faces
    fonts-noto-mono          # the window tests' second monospace face, one fontconfig gives no spacing
    qt6-translations-l10n    # Qt's own translations, for the platform's dialogs in the user's language
)

# What the tests on real media mount: exFAT, FAT and NTFS images through FUSE, ext4 images through loop devices.
KALVISTO_MEDIA_PACKAGES=(exfat-fuse exfatprogs fusefat dosfstools ntfs-3g fuse3 e2fsprogs util-linux mount)

# Installs whichever of the given packages (by default the ones above) are missing, with apt-get as root or
# through sudo.
kalvisto_install_missing() {
    local wanted=("$@")
    [ ${#wanted[@]} -eq 0 ] && wanted=("${KALVISTO_PACKAGES[@]}")
    local missing=()
    local package
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
