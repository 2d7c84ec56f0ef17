#!/usr/bin/env bash
# The installer for Windows users (made by the target windows-packages), run silently (/S) in a
# fresh Wine prefix as a user without administrator rights would run it:
#   - it writes the ZIP's files, byte for byte, and its uninstaller into
#     %LOCALAPPDATA%\Programs\Quorvel, the Start menu entries and the registry keys of its file
#     type, of the roster's folder verb and of its uninstall entry under HKEY_CURRENT_USER, and
#     nothing else in the user's folders or registry;
#   - the programs run from there, the editor opens a file by the command the file type names
#     (Wine's shell does not look up the user's file types, HKCU\Software\Classes), and they
#     load every DLL of theirs from there;
#   - installed again over itself, it leaves the same files and keys;
#   - the uninstaller, run as Windows runs it (QuietUninstallString), leaves the user's folders
#     and registry as they were before;
#   - a .arm type that another program owns stays that program's, before and after.
#   installer_test.sh BUILD_DIR SOURCE_DIR VERSION ROSTER WINE     (see packages.sh)
set -uo pipefail
source "$(dirname "$0")/packages.sh"

[ -f "$setup" ] || fatal "no $setup: the target windows-packages makes it"
[ -f "$zip" ] || fatal "no $zip: the target windows-packages makes it"
unzip -q "$zip" -d "$work/unpacked" || fatal "unzip failed"
zipped=$work/unpacked/$package

# The files and folders of the prefix's users, a path a line.
user_files() { (cd "$prefix/drive_c/users" && find . -mindepth 1 -printf '%P\n' | sort); }
# The registry keys that hold values or nothing, of the user (HKCU) and of the machine (HKLM),
# once Wine wrote them to the prefix's files.
registry_keys() {
  settle
  grep -h '^\[' "$prefix/user.reg" | sed 's/^\[/HKCU\\\\/; s/\] [0-9]*$//' | sort
  grep -h '^\[' "$prefix/system.reg" | sed 's/^\[/HKLM\\\\/; s/\] [0-9]*$//' | sort
}
# The lines of the second list that the first lacks.
added() { comm -13 <(printf '%s\n' "$1") <(printf '%s\n' "$2") | sed '/^$/d'; }

# reg_value KEY NAME: "TYPE DATA" of the value NAME of KEY ("" the key's default value), or
# failure when there is none.
reg_value() {
  local which=(/v "$2")
  [ -n "$2" ] || which=(/ve)
  local out line
  out=$(on_windows reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r') || return 1
  while IFS= read -r line; do
    if [[ $line =~ ^\ {4}.+\ {4}(REG_[A-Z_]+)\ {4}(.*)$ ]]; then
      echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
      return 0
    fi
  done <<<"$out"
  return 1
}
expect_value() {
  local got
  got=$(reg_value "$1" "$2") || { problem "no value '$2' in $1"; return; }
  [ "$got" = "$3" ] || problem "$1 '$2' is '$got', not '$3'"
}
no_key() {
  on_windows reg query "$1" >/dev/null 2>&1 && problem "$1 is still there"
}

classes='HKCU\Software\Classes'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
links=("Quorvel Unit Editor.lnk")
[ "$roster" = 1 ] && links+=("Quorvel Roster.lnk")

start_windows
# Windows has the user's classes key whatever is installed; Wine makes it at the first write.
on_windows reg add "$classes" /f >/dev/null
files_before=$(user_files)
keys_before=$(registry_keys)

on_windows "$setup" /S || problem "$package-setup.exe /S ended with status $?"
settle
users=("$prefix"/drive_c/users/*/AppData/Local/Programs/Quorvel)
[ -d "${users[0]}" ] && [ ${#users[@]} = 1 ] || fatal "nothing installed in AppData\\Local\\Programs\\Quorvel"
installed=${users[0]}
home=${installed%/AppData/Local/Programs/Quorvel}
user=${home##*/}
win=$(windows_path "$installed")
[ "$win" = "C:\\users\\$user\\AppData\\Local\\Programs\\Quorvel" ] || problem "installed in '$win'"

# The files: the ZIP's, the uninstaller, the Start menu entries, and nothing more.
files_installed=$(user_files)
menu="AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
expected=$( {
  for folder in AppData/Local/Programs AppData/Local/Programs/Quorvel \
    AppData/Local/Programs/Quorvel/platforms AppData/Local/Programs/Quorvel/styles; do
    echo "$user/$folder"
  done
  expected_files | sed "s|^|$user/AppData/Local/Programs/Quorvel/|"
  echo "$user/AppData/Local/Programs/Quorvel/Uninstall.exe"
  for link in "${links[@]}"; do echo "$user/$menu/$link"; done
} | sort)
got=$(added "$files_before" "$files_installed")
[ "$got" = "$expected" ] || problem "the installer wrote:"$'\n'"$got"$'\n'"not:"$'\n'"$expected"
while IFS= read -r file; do
  cmp -s "$zipped/$file" "$installed/$file" || problem "$file differs from the ZIP's"
done < <(expected_files)
for link in "${links[@]}"; do
  [ -f "$home/$menu/$link" ] || continue
  case $link in
    *Editor*) target=quorvel-unit-editor.exe ;;
    *) target=quorvel-roster.exe ;;
  esac
  # A shortcut holds its target's path in the code page and in UTF-16.
  paths=$(strings -a "$home/$menu/$link"; strings -a -el "$home/$menu/$link")
  grep -qixF "$win\\$target" <<<"$paths" || problem "$link does not start $win\\$target"
done

# The keys, each value, and no key more.
keys_installed=$(registry_keys)
expected=$( {
  printf 'HKCU\\\\Software\\\\Classes\\\\%s\n' .arm '.arm\\OpenWithProgids' Quorvel.ArmyFile \
    'Quorvel.ArmyFile\\DefaultIcon' 'Quorvel.ArmyFile\\shell\\open\\command'
  if [ "$roster" = 1 ]; then
    printf 'HKCU\\\\Software\\\\Classes\\\\Directory\\\\shell\\\\%s\n' Quorvel.Roster 'Quorvel.Roster\\command'
  fi
  echo 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel'
} | sort)
key_count=$(wc -l <<<"$expected")
got=$(added "$keys_before" "$keys_installed")
[ "$got" = "$expected" ] || problem "the installer made the keys:"$'\n'"$got"$'\n'"not:"$'\n'"$expected"
editor="\"$win\\quorvel-unit-editor.exe\""
expect_value "$classes\\.arm" "" "REG_SZ Quorvel.ArmyFile"
expect_value "$classes\\.arm\\OpenWithProgids" Quorvel.ArmyFile "REG_SZ "
expect_value "$classes\\Quorvel.ArmyFile" "" "REG_SZ Quorvel army file"
expect_value "$classes\\Quorvel.ArmyFile\\DefaultIcon" "" "REG_SZ $editor,0"
expect_value "$classes\\Quorvel.ArmyFile\\shell\\open\\command" "" "REG_SZ $editor \"%1\""
verb="$classes\\Directory\\shell\\Quorvel.Roster"
if [ "$roster" = 1 ]; then
  expect_value "$verb" "" "REG_SZ Open in Quorvel Roster"
  expect_value "$verb" Icon "REG_SZ \"$win\\quorvel-roster.exe\",0"
  expect_value "$verb\\command" "" "REG_SZ \"$win\\quorvel-roster.exe\" \"%1\""
else
  no_key "$verb"
fi
expect_value "$uninstall_key" DisplayName "REG_SZ Quorvel Unit Editor"
expect_value "$uninstall_key" DisplayVersion "REG_SZ $version"
expect_value "$uninstall_key" Publisher "REG_SZ The Quorvel Unit Editor developers"
expect_value "$uninstall_key" DisplayIcon "REG_SZ $editor,0"
expect_value "$uninstall_key" InstallLocation "REG_SZ $win"
expect_value "$uninstall_key" UninstallString "REG_SZ \"$win\\Uninstall.exe\""
expect_value "$uninstall_key" QuietUninstallString "REG_SZ \"$win\\Uninstall.exe\" /S"
expect_value "$uninstall_key" NoModify "REG_DWORD 0x1"
expect_value "$uninstall_key" NoRepair "REG_DWORD 0x1"
bytes=0
while IFS= read -r file; do bytes=$((bytes + $(stat -c %s "$zipped/$file"))); done < <(expected_files)
expect_value "$uninstall_key" EstimatedSize "$(printf 'REG_DWORD 0x%x' $(((bytes + 1023) / 1024)))"

# The programs where the installer put them; the editor and the roster as their file type and
# folder verb start them.
run_programs "$installed"
cp "$source_dir/examples/knight.arm" "$home/Documents/"
window "$installed" quorvel-unit-editor.exe '^Knight - Quorvel Unit Editor$' \
  "$(windows_path "$home/Documents/knight.arm")"
if [ "$roster" = 1 ]; then
  window "$installed" quorvel-roster.exe ' - Quorvel Roster$' "$(windows_path "$work/units")"
fi
rm -f "$loaded" "$home/Documents/knight.arm"

# Installed again over itself: the earlier install is uninstalled first, then the same files and
# keys are there again.
files_before_again=$(user_files)
keys_before_again=$(registry_keys)
on_windows "$setup" /S || problem "$package-setup.exe /S over an install ended with status $?"
settle
[ "$(user_files)" = "$files_before_again" ] || problem "installed again, the files differ:"$'\n'"$(diff <(echo "$files_before_again") <(user_files))"
[ "$(registry_keys)" = "$keys_before_again" ] || problem "installed again, the keys differ:"$'\n'"$(diff <(echo "$keys_before_again") <(registry_keys))"

# uninstall: the uninstaller as Windows' Settings runs it, silently. It copies itself to the
# user's Temp folder, runs from there and returns at once; settle waits for the copy.
uninstall() {
  local quiet
  quiet=$(reg_value "$uninstall_key" QuietUninstallString) || { problem "no QuietUninstallString"; return; }
  quiet=${quiet#REG_SZ }
  [[ $quiet =~ ^\"(.*)\"\ /S$ ]] || { problem "QuietUninstallString '$quiet'"; return; }
  on_windows "${BASH_REMATCH[1]}" /S || problem "Uninstall.exe /S ended with status $?"
  settle
}
# What is in the user's folders and not before: nothing but that copy of the uninstaller
# (Temp\~nsuN.tmp\Un.exe), which NSIS leaves for Windows to empty with the Temp folder.
left_files() {
  added "$files_before" "$(user_files)" | grep -vxE "$user/Temp/~nsu[0-9]+\.tmp(/Un\.exe)?"
}
uninstall
got=$(left_files)
[ -z "$got" ] || problem "the uninstaller left:"$'\n'"$got"
got=$(comm -23 <(echo "$files_before") <(user_files))
[ -z "$got" ] || problem "the uninstaller removed what it had not written:"$'\n'"$got"
[ "$(registry_keys)" = "$keys_before" ] || problem "uninstalled, the keys differ:"$'\n'"$(diff <(echo "$keys_before") <(registry_keys))"
for key in "$classes\\.arm" "$classes\\Quorvel.ArmyFile" "$verb" "$uninstall_key"; do no_key "$key"; done

# A .arm type that another program owns: the installer only offers the editor (Open with), and
# the uninstaller takes only that back.
on_windows reg add "$classes\\.arm" /ve /d Other.ArmyFile /f >/dev/null
keys_owned=$(registry_keys)
on_windows "$setup" /S || problem "$package-setup.exe /S ended with status $?"
settle
expect_value "$classes\\.arm" "" "REG_SZ Other.ArmyFile"
expect_value "$classes\\.arm\\OpenWithProgids" Quorvel.ArmyFile "REG_SZ "
uninstall
expect_value "$classes\\.arm" "" "REG_SZ Other.ArmyFile"
no_key "$classes\\.arm\\OpenWithProgids"
[ "$(registry_keys)" = "$keys_owned" ] || problem "uninstalled beside another program's .arm, the keys differ:"$'\n'"$(diff <(echo "$keys_owned") <(registry_keys))"
got=$(left_files)
[ -z "$got" ] || problem "the uninstaller left:"$'\n'"$got"

[ "$fail" = 0 ] && echo "$package-setup.exe: installed in $win ($(expected_files | wc -l) files, the uninstaller, ${#links[@]} Start menu entries, $key_count keys), the programs run from there, installed again, uninstalled without a trace but NSIS's copy in Temp; another program's .arm kept"
exit "$fail"
