// SPDX-License-Identifier: Apache-2.0
// The floor of a whole zeq-host session: a program that starts, with the
// host's libraries loaded, and ends.
int main() {
  return 0;
}
