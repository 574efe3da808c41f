#!/usr/bin/env bash
# Fetches the WebView2 SDK (headers and WebView2Loader.dll) from NuGet into a build folder, once:
#
#     scripts/fetch-webview2.sh <folder>
#
# prints the package's root folder, <folder>/packages/microsoft.web.webview2/<version>. Nothing of the
# SDK is kept in the repository. The version is pinned, and the package is checked against the SHA-256
# recorded here, so that every build compiles against the same headers and ships the same loader.
set -euo pipefail

readonly package=Microsoft.Web.WebView2
readonly version=1.0.2903.40
readonly package_sha256=ef128016dd1e51c59178c827ed5b8aa3322c57afa8675d930f8109505542ad74

if [ $# -ne 1 ]; then
  echo "usage: $0 <folder>" >&2
  exit 2
fi
mkdir -p "$1"
folder=$(cd "$1" && pwd)
root="$folder/packages/microsoft.web.webview2/$version"
nupkg="$root/microsoft.web.webview2.$version.nupkg"

check() {
  [ -f "$nupkg" ] && [ -f "$root/build/native/include/WebView2.h" ] &&
    [ -f "$root/build/native/x64/WebView2Loader.dll" ] &&
    echo "$package_sha256  $nupkg" | sha256sum --check --status
}

if ! check; then
  if ! command -v dotnet >/dev/null; then
    echo "$0: the dotnet command line is needed to fetch $package $version from NuGet" >&2
    exit 1
  fi
  # A project that only downloads the package: restore puts it, unpacked, under --packages.
  mkdir -p "$folder/fetch"
  cat >"$folder/fetch/fetch.csproj" <<PROJECT
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageDownload Include="$package" Version="[$version]" /></ItemGroup>
</Project>
PROJECT
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$folder/fetch/fetch.csproj" --packages "$folder/packages" >&2
  if ! check; then
    echo "$0: $package $version did not arrive whole, or differs from the package this build was made for" >&2
    exit 1
  fi
fi
echo "$root"
