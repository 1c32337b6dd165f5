/*
 * Tests minisign key parsing, signature parsing and verification against material made by the real
 * minisign tool. The fixture creates two key pairs and a 70,000-byte release file once for the
 * whole suite. `check` parses the public key and the signature and then verifies, so decoding
 * errors and verification errors both arrive as one Status message. Cases cover both signature
 * forms, each kind of mismatch and malformed public keys.
 */
#include "core/update/minisign.h"

#include <gtest/gtest.h>

#include "update/minisign_fixture.h"

namespace zelvo::core::update {
namespace {

using namespace zelvo::test;

/// One key pair, a second key, and a signed release, made once by the minisign program.
class Minisign : public ::testing::Test {
protected:
    // Creates heap objects that live across every test in the suite. They exist before the first
    // test and are deleted after the last.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        key_ = new MinisignKey(make_minisign_key(dir_->path(), "release"));
        other_ = new MinisignKey(make_minisign_key(dir_->path(), "other"));
        write_file(dir_->path() / "release.bin", release_bytes(70'000, 1));
    }
    static void TearDownTestSuite() {
        // Keys are deleted before the folder, whose destructor removes the key and signature
        // files.
        delete other_;
        delete key_;
        delete dir_;
    }

    // Rereads the file on each call, so each test gets its own copy to change.
    static std::vector<std::uint8_t> release() { return bytes_of(read_file(dir_->path() / "release.bin")); }

    static Status check(const MinisignKey& key, const std::string& signature,
                        const std::vector<std::uint8_t>& data) {
        auto pk = parse_public_key(key.public_key_setting());
        EXPECT_TRUE(pk) << pk.error();
        // A signature that fails to parse returns its parse error directly, before any
        // verification.
        auto sig = parse_signature(signature);
        if (!sig) return Error{sig.error()};
        return verify(pk.value(), sig.value(), data);
    }

    static TempDir* dir_;
    static MinisignKey* key_;
    static MinisignKey* other_;
};
TempDir* Minisign::dir_ = nullptr;
MinisignKey* Minisign::key_ = nullptr;
MinisignKey* Minisign::other_ = nullptr;

TEST_F(Minisign, PublicKeySettingIsTheBase64OfTheTwoLineFile) {
    // The tool writes the key id in the comment without leading zeros, so the file's
    // length varies with the key: its shape does not.
    auto file = read_file(key_->public_file);
    // The first line is the untrusted comment, and the remainder must be exactly the key line.
    auto end_of_comment = file.find('\n');
    ASSERT_NE(end_of_comment, std::string::npos);
    EXPECT_EQ(file.rfind("untrusted comment: ", 0), 0u);
    // 42 bytes encode to 56 Base64 characters (42 / 3 × 4), and with the newline that makes 57.
    EXPECT_EQ(file.size() - end_of_comment - 1, 57u);  // 42 bytes of key in Base64, and a newline
    EXPECT_EQ(key_->public_key_setting(), base64(file));
    EXPECT_TRUE(parse_public_key(key_->public_key_setting()));
}

TEST_F(Minisign, AcceptsBothSignatureFormsOfTheSigningKey) {
    for (bool legacy : {false, true}) {
        auto signature = minisign_sign(*key_, dir_->path() / "release.bin", legacy);
        auto parsed = parse_signature(signature);
        ASSERT_TRUE(parsed) << parsed.error();
        // Signing by default yields the pre-hashed form, and `-l` yields the plain form, so
        // `prehashed` is the inverse of `legacy`.
        EXPECT_EQ(parsed.value().prehashed, !legacy);
        auto ok = check(*key_, signature, release());
        EXPECT_TRUE(ok) << (legacy ? "Ed: " : "ED: ") << ok.error();
    }
}

TEST_F(Minisign, RejectsEveryMismatch) {
    auto good = minisign_sign(*key_, dir_->path() / "release.bin");
    auto tampered = release();
    // Flips the lowest bit of byte 35,000 of the 70,000.
    tampered[tampered.size() / 2] ^= 0x01;

    // The trusted comment edited after signing: only the global signature notices.
    std::string file = read_file(dir_->path() / "release.bin.minisig");
    // 18 is the length of "\ntrusted comment: ". `at` therefore points at the first character of
    // the comment text, and inserting "x" there changes the comment but not the signature lines.
    auto at = file.find("\ntrusted comment: ") + 18;
    std::string edited = file;
    edited.insert(at, "x");

    // Same file, different key, so the signature differs from a good one in its key and in the key
    // id that `check` sees.
    auto other = minisign_sign(*other_, dir_->path() / "release.bin");
    struct Case {
        const char* name;
        std::string signature;
        std::vector<std::uint8_t> data;
        const char* message;
    } cases[] = {
        {"tampered file", good, tampered, "the update's signature does not match the downloaded file"},
        {"tampered legacy", minisign_sign(*key_, dir_->path() / "release.bin", true), tampered,
         "the update's signature does not match the downloaded file"},
        {"another key", other, release(), "the update was signed with another key"},
        {"trusted comment", base64(edited), release(),
         "the update's trusted comment does not match its signature"},
        {"not base64", "%%% not base64 %%%", release(), "the update signature could not be decoded"},
        {"not a signature file", base64("hello\n"), release(), "the update signature could not be decoded"},
        {"truncated", base64(file.substr(0, file.size() / 2)), release(),
         "the update signature could not be decoded"},
    };
    // `check` always verifies with `key_`, so the "another key" case exercises the key-id
    // mismatch.
    for (const auto& c : cases) {
        auto result = check(*key_, c.signature, c.data);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
    }
}

TEST_F(Minisign, RejectsMalformedPublicKeys) {
    std::string file = read_file(key_->public_file);
    // The bad keys are an empty string, a comment line with no key line, a file cut to 60 bytes,
    // the raw file without Base64, and a file with an extra trailing line.
    for (const std::string& bad :
         {std::string(""), base64("untrusted comment: x\n"), base64(file.substr(0, 60)),
          read_file(key_->public_file), base64(file + "extra line\n")})
        EXPECT_FALSE(parse_public_key(bad)) << bad;
}

}  // namespace
}  // namespace zelvo::core::update
