// The throw-away RSA keys the test run makes in the build tree (the
// rsa_test_keys fixture): k1 ... k10, each as "kN.pem" (private PEM),
// "kN.pub.pem", "kN.key" (private key text) and "kN.pub.key" (public key
// text). Tests that read them need the fixture.
#ifndef ZR_TESTS_SUPPORT_TEST_KEYS_H
#define ZR_TESTS_SUPPORT_TEST_KEYS_H

#include <fstream>
#include <sstream>
#include <string>

inline std::string TestKeyFile(const std::string &name) {
    return std::string(ZR_TEST_KEYS) + "/" + name;
}

// The file's bytes, or "" when it is missing.
inline std::string ReadTestKeyFile(const std::string &name) {
    std::ifstream in(TestKeyFile(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

#endif
