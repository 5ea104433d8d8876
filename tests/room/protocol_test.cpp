// The room protocol's bodies, ids, links and digests.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "digest.h"
#include "game.h"
#include "protocol.h"
#include "recording_console.h"
#include "scripted_random.h"

namespace selvarn::room {
namespace {

// The id has the 26 characters of a real room id, and its last letter, q, is 16 (binary 10000) in
// base32, so the two bits below the 128th are zero. Parse and ParseLink refuse an id that breaks
// either rule, so a replacement must keep both.
const std::string kRoom = "vqovnewqu4eg5gdszu3jn3zyhq";
// Keys and digests are 64 lower-case hex digits, 32 bytes. The two constants use different digits
// so that a mix-up of the fields shows in the encoded bytes.
const std::string kKey(64, 'a');
const std::string kDigest(64, 'b');

// Leaves the JSON object open: the caller appends its fields, starting with a comma, and the
// closing brace. The order v, kind, room, key is part of the canonical form, so changing it here
// would turn the good bodies into NotCanonical ones.
std::string Prefix(std::string_view kind) {
    return "{\"v\":1,\"kind\":\"" + std::string(kind) + "\",\"room\":\"" + kRoom + "\",\"key\":\"" +
           kKey + "\"";
}

// Every kind written out by hand, as the protocol's description gives it, parses and encodes
// back to the same bytes.
TEST(Protocol, EveryKindIsItsOwnEncoding) {
    // The checks after the loop pick bodies 0 and 7 by position, so new bodies belong at the end.
    // The two entries cover both ends of the prompt's range, 0 and 2^53 - 1, the last of the whole
    // numbers that a double holds without gaps.
    const std::string bodies[] = {
        Prefix("open") + ",\"rules\":\"1.0\",\"seed\":\"00000000000000ff\",\"players\":3," +
            "\"name\":\"Åse \\\"A\\\" \\\\ 😀\"}",
        Prefix("seat") + ",\"seat\":2,\"name\":\"Bert\"}",
        Prefix("leave") + ",\"seat\":2}",
        Prefix("free") + ",\"seat\":6}",
        Prefix("computer") + ",\"seat\":1,\"on\":true}",
        Prefix("computer") + ",\"seat\":1,\"on\":false}",
        Prefix("entry") + ",\"seat\":0,\"prompt\":0,\"text\":\"\",\"digest\":\"" + kDigest +
            "\",\"computer\":false}",
        Prefix("entry") +
            ",\"seat\":3,\"prompt\":9007199254740991,\"text\":\"12,5\",\"digest\":\"" + kDigest +
            "\",\"computer\":true}",
        Prefix("here") + ",\"read\":17}",
    };
    for (const std::string& bytes : bodies) {
        const Parsed parsed = Parse(bytes);
        // ASSERT rather than EXPECT, because the next check dereferences the body.
        ASSERT_TRUE(parsed.body.has_value())
            << bytes << " error " << static_cast<int>(parsed.error);
        // Comparing whole bytes also pins the field order, the escaping and the seed's leading
        // zeros, which a comparison of parsed fields would miss.
        EXPECT_EQ(Encode(*parsed.body), bytes);
    }
    // The round trip alone would pass if Parse and Encode shared the same mistake, so some values
    // are checked by themselves. The seed is read as hex, for example: 00000000000000ff gives 255.
    const Parsed open = Parse(bodies[0]);
    EXPECT_EQ(open.body->seed, 255u);
    EXPECT_EQ(open.body->players, 3);
    // The name comes back with its JSON escapes undone and its characters beyond ASCII unchanged.
    EXPECT_EQ(open.body->name, "Åse \"A\" \\ 😀");
    const Parsed entry = Parse(bodies[7]);
    EXPECT_EQ(entry.body->prompt, 9007199254740991u);
    EXPECT_EQ(entry.body->text, "12,5");
    EXPECT_TRUE(entry.body->computer);
}

// One bad body, the error Parse must give for it, and a label that is printed when the check
// fails.
struct Refusal {
    const char* what;
    std::string bytes;
    BodyError error;
};

// Several bodies break more than one rule, so the table also fixes which check wins. A body of
// version 2 without room and key is OtherVersion, not BadField; a name of 1100 letters is TooLong
// for the whole body before it is FieldTooLong; and a seat of 2.0 is BadField, not NotCanonical.
TEST(Protocol, EveryFaultIsRefusedForItsReason) {
    // entry followed by entryTail is a complete, valid body. The cases vary one part of it, so
    // that the refusal comes from that part.
    const std::string entryTail = ",\"digest\":\"" + kDigest + "\",\"computer\":false}";
    const std::string entry = Prefix("entry") + ",\"seat\":1,\"prompt\":4,\"text\":\"J\"";
    const Refusal cases[] = {
        {"not JSON", "{\"v\":1,", BodyError::Malformed},
        {"no object", "[1,2]", BodyError::Malformed},
        {"trailing text", entry + entryTail + "x", BodyError::Malformed},
        {"another version", "{\"v\":2,\"kind\":\"leave\"}", BodyError::OtherVersion},
        {"unknown kind", Prefix("chat") + ",\"seat\":1}", BodyError::UnknownKind},
        {"blank between fields", Prefix("leave") + ", \"seat\":2}", BodyError::NotCanonical},
        {"keys out of order",
         "{\"kind\":\"leave\",\"v\":1,\"room\":\"" + kRoom + "\",\"key\":\"" + kKey +
             "\",\"seat\":2}",
         BodyError::NotCanonical},
        {"a key twice",
         Prefix("entry") + ",\"seat\":1,\"seat\":1,\"prompt\":4,\"text\":\"J\"" + entryTail,
         BodyError::NotCanonical},
        {"an escaped letter", entry.substr(0, entry.size() - 2) + "\\u004a\"" + entryTail,
         BodyError::NotCanonical},
        {"a field too many", Prefix("leave") + ",\"seat\":2,\"x\":1}", BodyError::BadField},
        {"a field missing", Prefix("leave") + "}", BodyError::BadField},
        {"seat beyond six", Prefix("leave") + ",\"seat\":7}", BodyError::BadField},
        {"seat 0 for a claim", Prefix("seat") + ",\"seat\":0,\"name\":\"A\"}", BodyError::BadField},
        {"negative prompt",
         Prefix("entry") + ",\"seat\":1,\"prompt\":-1,\"text\":\"J\"" + entryTail,
         BodyError::BadField},
        {"prompt of 2^53",
         Prefix("entry") + ",\"seat\":1,\"prompt\":9007199254740992,\"text\":\"J\"" + entryTail,
         BodyError::BadField},
        {"a fraction", Prefix("leave") + ",\"seat\":2.0}", BodyError::BadField},
        {"a text too long",
         Prefix("entry") + ",\"seat\":1,\"prompt\":4,\"text\":\"" + std::string(65, '1') + "\"" +
             entryTail,
         BodyError::FieldTooLong},
        {"a name too long",
         Prefix("seat") + ",\"seat\":2,\"name\":\"" + std::string(25, 'x') + "\"}",
         BodyError::FieldTooLong},
        {"an empty name", Prefix("seat") + ",\"seat\":2,\"name\":\"\"}", BodyError::BadField},
        {"a tab in a text", entry.substr(0, entry.size() - 2) + "\\t\"" + entryTail,
         BodyError::BadCharacter},
        {"a direction mark in a name", Prefix("seat") + ",\"seat\":2,\"name\":\"A\u202eB\"}",
         BodyError::BadCharacter},
        {"a line separator", entry.substr(0, entry.size() - 2) + "\u2028\"" + entryTail,
         BodyError::BadCharacter},
        {"upper-case hex key",
         "{\"v\":1,\"kind\":\"leave\",\"room\":\"" + kRoom + "\",\"key\":\"" +
             std::string(64, 'A') + "\",\"seat\":2}",
         BodyError::BadField},
        {"a bad room id",
         "{\"v\":1,\"kind\":\"leave\",\"room\":\"abc\",\"key\":\"" + kKey + "\",\"seat\":2}",
         BodyError::BadField},
        {"short digest", entry + ",\"digest\":\"abc\",\"computer\":false}", BodyError::BadField},
        {"over 1 KiB", Prefix("seat") + ",\"seat\":2,\"name\":\"" + std::string(1100, 'x') + "\"}",
         BodyError::TooLong},
    };
    for (const Refusal& refusal : cases) {
        const Parsed parsed = Parse(refusal.bytes);
        EXPECT_FALSE(parsed.body.has_value()) << refusal.what;
        // The casts let a failure show both errors as plain numbers, and the label tells which
        // case it was.
        EXPECT_EQ(static_cast<int>(parsed.error), static_cast<int>(refusal.error)) << refusal.what;
    }
}

// CheckText takes the limit in code points, not bytes, and its last argument selects the rules of
// a name, which may not be empty.
TEST(Protocol, NamesAndTextsAtTheirLimits) {
    // The replace swaps all 48 zero bytes for the literal, so no zero byte reaches CheckText. A
    // limit counted in bytes would refuse this string, which has 48 of them.
    EXPECT_EQ(
        CheckText(std::string(24 * 2, '\0').replace(0, 48, "øøøøøøøøøøøøøøøøøøøøøøøø"), 24, true),
        BodyError::None);  // 24 code points of two bytes each
    // One code point over the limit of 24.
    EXPECT_EQ(CheckText("øøøøøøøøøøøøøøøøøøøøøøøøø", 24, true), BodyError::FieldTooLong);
    EXPECT_EQ(CheckText(std::string(64, '9'), 64, false), BodyError::None);
    // C3 opens a two-byte sequence whose second byte never comes. The next two are complete in
    // form but still not valid UTF-8: C0 AF spells the slash, 2F, in two bytes, and ED A0 80
    // spells U+D800.
    EXPECT_EQ(CheckText("\xC3", 64, false), BodyError::BadCharacter);          // cut short
    EXPECT_EQ(CheckText("\xC0\xAF", 64, false), BodyError::BadCharacter);      // overlong
    EXPECT_EQ(CheckText("\xED\xA0\x80", 64, false), BodyError::BadCharacter);  // a surrogate
    // The same empty string is a valid text but not a valid name, which is the difference the last
    // argument makes here.
    EXPECT_EQ(CheckText("", 64, false), BodyError::None);
    EXPECT_EQ(CheckText("", 24, true), BodyError::BadField);
}

TEST(Protocol, RoomIdsAreBase32Of128Bits) {
    RoomBits zero = {};
    // 128 bits need 26 characters of five bits, since 25 hold 125 and leave three over.
    EXPECT_EQ(RoomIdText(zero), std::string(26, 'a'));
    RoomBits ones;
    ones.fill(0xFF);
    // 25 characters of 31 and a last of its three high bits: 11100 = 28 = '4'.
    EXPECT_EQ(RoomIdText(ones), std::string(25, '7') + "4");
    RoomBits counting;
    for (std::size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<std::uint8_t>(i);
    }
    // RFC 4648's base32 of 00 01 02 ... 0f, lower-cased and without padding.
    EXPECT_EQ(RoomIdText(counting), "aaaqeayeaudaocajbifqydiob4");
    EXPECT_TRUE(ValidRoomId(RoomIdText(counting)));
    // The last character carries three bits of the id and two that must be zero. The id above ends
    // in 4, which is 28 or 11100; 5 is 29 or 11101 and sets one of the spare bits. Accepting it
    // would give the same 128 bits a second spelling.
    EXPECT_FALSE(ValidRoomId("aaaqeayeaudaocajbifqydiob5"));  // bits below the 128th
    // In turn: one character short, upper case, and a 1, which the base32 alphabet of a to z and 2
    // to 7 does not have.
    EXPECT_FALSE(ValidRoomId("aaaqeayeaudaocajbifqydiob"));
    EXPECT_FALSE(ValidRoomId("AAAQEAYEAUDAOCAJBIFQYDIOB4"));
    EXPECT_FALSE(ValidRoomId("aaaqeayeaudaocajbifqydio14"));
}

// For a case that expects an error, link stays empty and is not compared.
struct LinkCase {
    std::string text;
    LinkError error;
    Link link;
};

// What stands before the # does not matter, be it a page or a bare scheme, and blanks around the
// link are dropped. After it come v, room, nats and ws in that order, with nothing added; at least
// one of nats and ws must be there.
TEST(Protocol, Links) {
    // The error depends on how far a link can be read: v=2 is OtherVersion but v=x is Malformed,
    // and a wrong address is BadServer while a field out of place is Malformed. Ports run from 1
    // to 65535, so 0 and 65536 are both refused. A ws address must name its port, whereas a wss
    // address may leave it out.
    const LinkCase cases[] = {
        {"selvarn:#v=1&room=" + kRoom + "&nats=127.0.0.1:4222",
         LinkError::None,
         {kRoom, "127.0.0.1:4222", ""}},
        {"https://example.org/selvarn/index.html#v=1&room=" + kRoom +
             "&nats=rooms.example.org:4222&ws=wss://rooms.example.org/nats",
         LinkError::None,
         {kRoom, "rooms.example.org:4222", "wss://rooms.example.org/nats"}},
        {"  index.html#v=1&room=" + kRoom + "&ws=ws://[::1]:4223\n",
         LinkError::None,
         {kRoom, "", "ws://[::1]:4223"}},
        {"selvarn:v=1&room=" + kRoom + "&nats=h:1", LinkError::Malformed, {}},
        {"selvarn:#room=" + kRoom + "&v=1&nats=h:1", LinkError::Malformed, {}},
        {"selvarn:#v=2&room=" + kRoom + "&nats=h:1", LinkError::OtherVersion, {}},
        {"selvarn:#v=x&room=" + kRoom + "&nats=h:1", LinkError::Malformed, {}},
        {"selvarn:#v=1&room=abc&nats=h:1", LinkError::BadRoom, {}},
        {"selvarn:#v=1&room=" + kRoom, LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=h", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=h:0", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=h:65536", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=<b>:1", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&ws=http://h:1", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&ws=ws://h", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=h:1&extra=1", LinkError::Malformed, {}},
        // A cluster's link names its nodes; each needs its port, at most five of them.
        {"selvarn:#v=1&room=" + kRoom + "&nats=10.0.0.1:4222,10.0.0.2:4232,[::1]:4242",
         LinkError::None,
         {kRoom, "10.0.0.1:4222,10.0.0.2:4232,[::1]:4242", ""}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=a:1,b:2,c:3,d:4,e:5",
         LinkError::None,
         {kRoom, "a:1,b:2,c:3,d:4,e:5", ""}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=a:1,b:2,c:3,d:4,e:5,f:6", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=a:1,b", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=a:1,,b:2", LinkError::BadServer, {}},
        // And each node's WebSocket address for the page, at most five of them too.
        {"selvarn:#v=1&room=" + kRoom + "&nats=a:1,b:2&ws=ws://a:3,wss://b/nats",
         LinkError::None,
         {kRoom, "a:1,b:2", "ws://a:3,wss://b/nats"}},
        {"selvarn:#v=1&room=" + kRoom + "&ws=ws://a:1,ws://b:2,ws://c:3,ws://d:4,ws://e:5",
         LinkError::None,
         {kRoom, "", "ws://a:1,ws://b:2,ws://c:3,ws://d:4,ws://e:5"}},
        {"selvarn:#v=1&room=" + kRoom + "&ws=ws://a:1,ws://b:2,ws://c:3,ws://d:4,ws://e:5,ws://f:6",
         LinkError::BadServer,
         {}},
        {"selvarn:#v=1&room=" + kRoom + "&ws=ws://a:1,http://b:2", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&ws=ws://a:1,", LinkError::BadServer, {}},
        {"selvarn:#v=1&room=" + kRoom + "&nats=a:1,", LinkError::BadServer, {}},
        // ... and for the page, every node's WebSocket listener.
        {"selvarn:#v=1&room=" + kRoom +
             "&nats=10.0.0.1:4222,10.0.0.2:4232&ws=ws://10.0.0.1:4223,wss://rooms.example.org/n2",
         LinkError::None,
         {kRoom, "10.0.0.1:4222,10.0.0.2:4232", "ws://10.0.0.1:4223,wss://rooms.example.org/n2"}},
        {"index.html#v=1&room=" + kRoom + "&ws=ws://a:1,ws://b:2,ws://c:3,ws://d:4,ws://e:5",
         LinkError::None,
         {kRoom, "", "ws://a:1,ws://b:2,ws://c:3,ws://d:4,ws://e:5"}},
        {"index.html#v=1&room=" + kRoom +
             "&ws=ws://a:1,ws://b:2,ws://c:3,ws://d:4,ws://e:5,ws://f:6",
         LinkError::BadServer,
         {}},
        {"index.html#v=1&room=" + kRoom + "&ws=ws://a:1,,ws://b:2", LinkError::BadServer, {}},
        {"index.html#v=1&room=" + kRoom + "&ws=ws://a:1,", LinkError::BadServer, {}},
        {"index.html#v=1&room=" + kRoom + "&ws=ws://a:1,b:2", LinkError::BadServer, {}},
        {"index.html#v=1&room=" + kRoom + "&ws=ws://a:1 ws://b:2", LinkError::BadServer, {}},
        {"index.html#v=1&room=" + kRoom + "&ws=ws://a:1&nats=a:2", LinkError::Malformed, {}},
    };
    for (const LinkCase& c : cases) {
        const ParsedLink parsed = ParseLink(c.text);
        EXPECT_EQ(static_cast<int>(parsed.error), static_cast<int>(c.error)) << c.text;
        if (c.error == LinkError::None) {
            // Stops the test before an empty link is dereferenced below.
            ASSERT_TRUE(parsed.link.has_value()) << c.text;
            EXPECT_EQ(*parsed.link, c.link) << c.text;
            // Writing the link out and parsing it again must give the same link, whatever page or
            // blanks the original text had around it.
            EXPECT_EQ(ParseLink(LinkText(*parsed.link)).link, parsed.link);
        } else {
            // Each error in the table needs words to show to a player.
            EXPECT_FALSE(LinkErrorText(c.error).empty());
        }
    }
    // The page's old fragment is replaced, not added to: #old is gone from the result.
    EXPECT_EQ(LinkText({kRoom, "h:1", "ws://h:2"}, "https://x/index.html#old"),
              "https://x/index.html#v=1&room=" + kRoom + "&nats=h:1&ws=ws://h:2");
    EXPECT_EQ(ParseServer("rooms.example.org"), "rooms.example.org:4222");
    EXPECT_EQ(ParseServer(" nats://127.0.0.1:14222 "), "127.0.0.1:14222");
    EXPECT_EQ(ParseServer("[::1]"), "[::1]:4222");
    EXPECT_EQ(ParseServer("a b"), std::nullopt);
    EXPECT_EQ(ParseServer(""), std::nullopt);
    // The list is normalised node by node, with its order kept. An empty element or a sixth node
    // refuses the whole list instead of being dropped.
    EXPECT_EQ(ParseServer("a,nats://b:4232,[::1]"), "a:4222,b:4232,[::1]:4222");
    EXPECT_EQ(ParseServer("a,,b"), std::nullopt);
    EXPECT_EQ(ParseServer("a,"), std::nullopt);
    EXPECT_EQ(ParseServer("a,b,c,d,e,f"), std::nullopt);
}

// A servers without a value means that the text must be refused as a whole.
struct ServersCase {
    std::string text;
    std::optional<Servers> servers;
};

// The addresses an opener of a room gives (as the server scripts print them), for its link.
TEST(Protocol, ServersForALink) {
    // Blanks and commas both separate addresses, and the scheme decides whether one goes to nats
    // or to ws, each list keeping the order of the text. The limit of five holds for each kind by
    // itself: five plain addresses and one ws address pass, six plain ones do not. A comma
    // followed by a blank leaves an empty element, which refuses the text.
    const ServersCase cases[] = {
        // scripts/room-server's line, and the local server's defaults, each alone.
        {"127.0.0.1:14222 ws://127.0.0.1:14223",
         Servers{"127.0.0.1:14222", "ws://127.0.0.1:14223"}},
        {"127.0.0.1:4222", Servers{"127.0.0.1:4222", "ws://127.0.0.1:4223"}},
        {"127.0.0.1", Servers{"127.0.0.1:4222", "ws://127.0.0.1:4223"}},
        {"ws://127.0.0.1:4223", Servers{"127.0.0.1:4222", "ws://127.0.0.1:4223"}},
        {"ws://127.0.0.1:4223/", Servers{"127.0.0.1:4222", "ws://127.0.0.1:4223"}},
        // Another server's one kind alone brings nothing of the other.
        {"rooms.example.org", Servers{"rooms.example.org:4222", ""}},
        {"127.0.0.1:14222", Servers{"127.0.0.1:14222", ""}},
        {"wss://rooms.example.org", Servers{"", "wss://rooms.example.org"}},
        // A host: the plain port and TLS for the page, in either order, blanks as they come.
        {"  wss://rooms.example.org/nats\tnats://rooms.example.org:4222 \n",
         Servers{"rooms.example.org:4222", "wss://rooms.example.org/nats"}},
        // scripts/room-cluster's line, and its addresses as a player may mix them.
        {"127.0.0.1:17400,127.0.0.1:17410,127.0.0.1:17420 "
         "ws://127.0.0.1:17401,ws://127.0.0.1:17411,ws://127.0.0.1:17421",
         Servers{"127.0.0.1:17400,127.0.0.1:17410,127.0.0.1:17420",
                 "ws://127.0.0.1:17401,ws://127.0.0.1:17411,ws://127.0.0.1:17421"}},
        {"a:1,ws://a:2 b:3,ws://b:4", Servers{"a:1,b:3", "ws://a:2,ws://b:4"}},
        {"a,b,c,d,e ws://a:1", Servers{"a:4222,b:4222,c:4222,d:4222,e:4222", "ws://a:1"}},
        {"a,b,c,d,e,f ws://a:1", std::nullopt},
        {"a:1 ws://a:1,ws://b:1,ws://c:1,ws://d:1,ws://e:1,ws://f:1", std::nullopt},
        {"a:1,,b:2 ws://a:3", std::nullopt},
        {"a:1, ws://a:3", std::nullopt},
        {"a:1 ws://a", std::nullopt},
        {"a:1 http://a:2", std::nullopt},
        {"a:1 ws://a:2?x", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const ServersCase& c : cases) {
        // Compares the optionals themselves, so a refusal where servers were expected, or the
        // reverse, fails too.
        EXPECT_EQ(ParseServers(c.text), c.servers) << c.text;
        if (c.servers) {
            // What it gives makes a link every screen parses back.
            const Link link{kRoom, c.servers->nats, c.servers->ws};
            // This catches an address that ParseServers accepts but ParseLink would refuse, such
            // as one left without its port.
            EXPECT_EQ(ParseLink(LinkText(link)).link, link) << c.text;
        }
    }
}

// SHA-256 of FIPS 180-4's examples, of every length around the padding's block ends, and of a
// million bytes, as libsodium computes it.
TEST(Digest, Sha256AsPublishedAndAsLibsodium) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These are 56 bytes, the shortest length at which the padding spills into a second block: 56
    // bytes, the marker byte and the 8-byte length make 65, one more than a block of 64.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // sodium_init gives 0 the first time, 1 when the library is already initialised and -1 on
    // failure, so 1 must pass as well.
    ASSERT_GE(sodium_init(), 0);
    std::string bytes;
    // Lengths 0 to 299 cross the ends of the 64-byte blocks four times, and with them the lengths
    // where the padding starts to need another block, such as 55 to 56 and 119 to 120.
    for (int size = 0; size < 300; ++size) {
        unsigned char expected[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(expected, reinterpret_cast<const unsigned char*>(bytes.data()),
                           bytes.size());
        EXPECT_EQ(Sha256Hex(bytes), Hex(expected, sizeof expected)) << size;
        // Appended after the check, so size equals the length that was hashed. The bytes run 1, 8,
        // 15 and so on modulo 256; as 7 is odd, no value returns within 256 bytes, so a block read
        // twice or out of order would show.
        bytes += static_cast<char>(size * 7 + 1);
    }
    // A long input of 15625 full blocks, with the padding in a block of its own.
    const std::string million(1000000, 'a');
    EXPECT_EQ(Sha256Hex(million),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Every field of the state changes the digest; the pause and the separator do not.
TEST(Digest, EveryFieldCounts) {
    // The console and the random source are here because a Game is built with them.
    RecordingConsole console;
    ScriptedRandom random({0.5f});
    Game game(console, random);
    game.Players.resize(3);
    const std::string base = GameDigest(game, 5, 9);
    // The two numbers passed beside the game go into the digest as well, so a change in either one
    // must show.
    EXPECT_NE(GameDigest(game, 6, 9), base);
    EXPECT_NE(GameDigest(game, 5, 10), base);
    game.PauseMs = 500;
    game.DecimalSeparator = ",";
    // Both settings above have changed by now, and the digest must still equal the one taken
    // before.
    EXPECT_EQ(GameDigest(game, 5, 9), base);
    using Change = void (*)(Game&);
    // Each entry makes one change to a fresh game, and a new field of the state needs its own line
    // here to be covered. Player changes go to Players[2], the last of three, so a digest that
    // stops early fails. Setting Amount to -0.0 is a case of its own because it compares equal to
    // 0.0, so a digest that merges the two would miss it.
    const Change changes[] = {
        [](Game& g) { g.WorkerDemand = 1; },
        [](Game& g) { g.Year = 1; },
        [](Game& g) { g.Thieves = 1; },
        [](Game& g) { g.StolenGold = 1; },
        [](Game& g) { g.ThievesCaught = 1; },
        [](Game& g) { g.ThiefReward = 1; },
        [](Game& g) { g.GreenhousePrice = 1; },
        [](Game& g) { g.WaterPrice = 1; },
        [](Game& g) { g.DestroyedGreenhouses = 1; },
        [](Game& g) { g.FuelPrice = 1; },
        [](Game& g) { g.GreenhousesNeeded = 1; },
        [](Game& g) { g.PlayerCount = 1; },
        [](Game& g) { g.CurrentPlayer = 1; },
        [](Game& g) { g.Phase = Phase::Build; },
        [](Game& g) { g.NamingPlayer = 1; },
        [](Game& g) { g.Amount = 1; },
        [](Game& g) { g.Amount = -0.0; },
        [](Game& g) { g.Players.resize(4); },
        // (assign: GCC 12 at -O3 warns falsely that = "A" may overlap)
        [](Game& g) { g.Players[2].Name.assign(1, 'A'); },
        [](Game& g) { g.Players[2].Credits = 1; },
        [](Game& g) { g.Players[2].DrillTowers = 1; },
        [](Game& g) { g.Players[2].Workers = 1; },
        [](Game& g) { g.Players[2].Greenhouses = 1; },
        [](Game& g) { g.Players[2].Rank = 1; },
        [](Game& g) { g.Players[2].StationModules = 1; },
        [](Game& g) { g.Players[2].Restaurants = 1; },
        [](Game& g) { g.Players[2].Lasers = 1; },
        [](Game& g) { g.Players[2].SmelterModules = 1; },
        [](Game& g) { g.Players[2].Land = 1; },
        [](Game& g) { g.Players[2].NewWorkers = 1; },
        [](Game& g) { g.Players[2].Quitters = 1; },
        [](Game& g) { g.Players[2].GoldFound = 1; },
        [](Game& g) { g.Players[2].MineralsFound = 1; },
        [](Game& g) { g.Players[2].Water = 1; },
        [](Game& g) { g.Players[2].Jedi = 1; },
        [](Game& g) { g.Players[2].Transports = 1; },
    };
    int index = 0;
    for (const Change change : changes) {
        // A new game for each change keeps the changes from piling up; otherwise one that has no
        // effect would be hidden by those before it.
        RecordingConsole other;
        Game changed(other, random);
        // Must match the three players behind base. With another number the digests would differ
        // for that reason alone, and the check would pass whatever the change did; with fewer,
        // Players[2] would not exist.
        changed.Players.resize(3);
        change(changed);
        // The index counts from 0 in the order of the table, since the lambdas have no names to
        // print.
        EXPECT_NE(GameDigest(changed, 5, 9), base) << "change " << index;
        ++index;
    }
}

}  // namespace
}  // namespace selvarn::room
