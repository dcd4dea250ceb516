#!/bin/sh
# Runs the Java test host (android_jvm/Host.java.in) on the device library built for this computer,
# with the virtual machine's JNI checks on. Fails when the host reports a failed check, when the
# JNI checks or a sanitizer say anything, or when a malformed call was not logged.
# Arguments: java, the host class, its classes, the launcher's classes, the library, the test
# surface's library, the content folder, a folder to run in (emptied first).
set -u
java=$1 host=$2 classes=$3 launcher=$4 library=$5 surface=$6 resources=$7 work=$8
rm -rf "$work"
mkdir -p "$work/data"
log=$work/output.txt

# A sanitized library needs its runtime loaded first; the virtual machine's own signals stay its own.
preload=$(ldd "$library" | awk '/libasan/ { print $3 }')
env ${preload:+LD_PRELOAD=$preload} ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1 \
  "$java" -Xcheck:jni -Xmx256m -cp "$launcher" AndroidJvmTest "$host" "$classes" \
  "$library" "$surface" "$resources" "$work/data" >"$log" 2>&1
status=$?
grep -v "^\[moonpetal\] sound \|missing" "$log"

fail() {
  echo "android_jvm_test: $1" >&2
  exit 1
}
[ "$status" -eq 0 ] || fail "the Java host exited with status $status"
if grep -q "WARNING in native method\|FATAL ERROR in native method\|ERROR: AddressSanitizer\|runtime error:" "$log"; then
  fail "the JNI checks or a sanitizer reported a fault (above)"
fi
for line in "showInterstitialAd is not a method of the host" '"ScaleMyView" came without its text'; do
  grep -qF "$line" "$log" || fail "not logged: $line"
done
grep -q "android_jvm_test: passed" "$log" || fail "the host did not report success"
