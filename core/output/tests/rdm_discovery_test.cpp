// Discovery on a direct port: a simulated port with responders answers branch and mute requests
// as a DMX line would (one responder answers, several collide), and the search finds them all,
// ignores what follows the un-mutes, and gives up on a port that stops answering.
#include "core/output/rdm_discovery.h"
#include "core/output/rdm_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// The encoded answer of one responder, with or without preamble.
std::vector<uint8_t> branch_reply(const RdmUid& uid, int preamble = 7) {
    std::vector<uint8_t> r(size_t(preamble), 0xFE);
    if (preamble >= 0) r.push_back(0xAA);
    uint8_t b[6];
    write_rdm_uid(b, uid);
    uint16_t sum = 0;
    for (uint8_t x : b) {
        const uint8_t e0 = uint8_t(x | 0xAA), e1 = uint8_t(x | 0x55);
        r.push_back(e0);
        r.push_back(e1);
        sum = uint16_t(sum + e0 + e1);
    }
    for (uint8_t x : {uint8_t(sum >> 8), uint8_t(sum)}) {
        r.push_back(uint8_t(x | 0xAA));
        r.push_back(uint8_t(x | 0x55));
    }
    return r;
}

struct SimulatedLine {
    std::vector<RdmUid> responders;
    std::vector<bool> muted;
    std::deque<std::vector<uint8_t>> outcomes;   // what the port reports, in request order
    bool silent = false;
    int branches = 0;
};
SimulatedLine line;

bool simulated_port(uint32_t, const uint8_t* p, size_t length, bool) {
    if (!p) return true;   // the probe
    if (line.silent) return true;
    const uint16_t pid = uint16_t(p[21] << 8 | p[22]);
    std::vector<uint8_t> reply;
    if (pid == rdm_pid::disc_un_mute) {
        std::fill(line.muted.begin(), line.muted.end(), false);
    } else if (pid == rdm_pid::disc_mute) {
        const RdmUid to = read_rdm_uid(p + 3);
        for (size_t i = 0; i < line.responders.size(); ++i)
            if (line.responders[i] == to) {
                line.muted[i] = true;
                reply = {1};
            }
    } else if (pid == rdm_pid::disc_unique_branch && length >= 38) {
        ++line.branches;
        const uint64_t lo = rdm_uid_number(read_rdm_uid(p + 24)), hi = rdm_uid_number(read_rdm_uid(p + 30));
        std::vector<RdmUid> answering;
        for (size_t i = 0; i < line.responders.size(); ++i) {
            const uint64_t n = rdm_uid_number(line.responders[i]);
            if (!line.muted[i] && n >= lo && n <= hi) answering.push_back(line.responders[i]);
        }
        if (answering.size() == 1) reply = branch_reply(answering[0]);
        if (answering.size() > 1) {   // overlapping answers: the bytes OR together
            reply = branch_reply(answering[0]);
            for (size_t k = 1; k < answering.size(); ++k) {
                auto other = branch_reply(answering[k]);
                for (size_t j = 0; j < reply.size(); ++j) reply[j] |= other[j];
            }
        }
    }
    line.outcomes.push_back(reply);
    return true;
}

struct RdmDiscoveryTest : ::testing::Test {
    void SetUp() override {
        reset_rdm_state();
        line = SimulatedLine{};
        rdm_register_port(1, &simulated_port, 0, 0);
    }
    void TearDown() override { reset_rdm_state(); }
    void responders(std::vector<RdmUid> u) {
        line.responders = u;
        line.muted.assign(u.size(), false);
    }
    // Delivers outcomes one by one, as the port's driver would, until the search ends.
    void run(uint32_t now = 100, int limit = 5000) {
        while (!line.outcomes.empty() && limit-- > 0) {
            auto o = line.outcomes.front();
            line.outcomes.pop_front();
            rdm_port_response(1, 0, o.empty() ? nullptr : o.data(), o.size(), now);
        }
    }
};

TEST_F(RdmDiscoveryTest, OneResponderIsFoundMutedAndTheSearchEnds) {
    responders({RdmUid{0x7A70, 0x12345678}});
    ASSERT_TRUE(rdm_start_port_discovery(1, 100));
    run();
    EXPECT_FALSE(rdm_discovery_running());
    ASSERT_EQ(rdm_device_table.size(), 1u);
    EXPECT_EQ(rdm_device_table[0].uid(), (RdmUid{0x7A70, 0x12345678}));
    EXPECT_EQ(rdm_device_table[0].flags, 0x51u);
    EXPECT_EQ(rdm_device_table[0].port_id, 1u);
    EXPECT_EQ(line.branches, 2) << "the full range, then once more to find it empty";
}

TEST_F(RdmDiscoveryTest, CollidingRespondersAreSeparated) {
    responders({RdmUid{0x7A70, 5}, RdmUid{0x7A70, 6}, RdmUid{0x0001, 0xFFFFFFF0}, RdmUid{0x7FF0, 0x0100007F}});
    ASSERT_TRUE(rdm_start_port_discovery(1, 100));
    run();
    EXPECT_FALSE(rdm_discovery_running());
    ASSERT_EQ(rdm_device_table.size(), 4u);
    for (const RdmUid& u : line.responders) EXPECT_NE(rdm_find_device(u), nullptr) << u.device;
}

TEST_F(RdmDiscoveryTest, SecondStartLeavesTheRunningSearchAlone) {
    responders({RdmUid{0x7A70, 5}});
    ASSERT_TRUE(rdm_start_port_discovery(1, 100));
    const size_t sent = line.outcomes.size();
    ASSERT_TRUE(rdm_start_port_discovery(1, 101));
    EXPECT_EQ(line.outcomes.size(), sent);
    EXPECT_EQ(rdm_discovery_search_count(), 1);
}

TEST_F(RdmDiscoveryTest, SearchOnASilentPortEndsAfterItsTimeOut) {
    responders({RdmUid{0x7A70, 5}});
    line.silent = true;   // the port takes the requests and never reports an outcome
    ASSERT_TRUE(rdm_start_port_discovery(1, 100));
    rdm_expire_discovery_searches(266);
    EXPECT_TRUE(rdm_discovery_running());
    rdm_expire_discovery_searches(267);
    EXPECT_FALSE(rdm_discovery_running());
    line.silent = false;
    ASSERT_TRUE(rdm_start_port_discovery(1, 300)) << "a new search can start";
    run(300);
    EXPECT_EQ(rdm_device_table.size(), 1u);
}

struct ReplyCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool decodes;
};

struct BranchReplyTest : ::testing::TestWithParam<ReplyCase> {};

TEST_P(BranchReplyTest, Decodes) {
    RdmUid uid;
    EXPECT_EQ(rdm_decode_branch_reply(GetParam().bytes.data(), GetParam().bytes.size(), uid), GetParam().decodes)
        << GetParam().what;
    if (GetParam().decodes) {
        EXPECT_EQ(uid, (RdmUid{0x7A70, 0xFFFFFF01})) << GetParam().what;
    }
}

std::vector<uint8_t> reply_of(int preamble) { return branch_reply(RdmUid{0x7A70, 0xFFFFFF01}, preamble); }
std::vector<uint8_t> bare() {
    auto r = reply_of(0);
    r.erase(r.begin());   // no separator either: 16 bytes
    return r;
}
std::vector<uint8_t> bad_sum() {
    auto r = reply_of(2);
    r[3] ^= 0x01;
    return r;
}
std::vector<uint8_t> longer(std::vector<uint8_t> r) {
    r.push_back(0);
    return r;
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchReplyTest,
                         ::testing::Values(ReplyCase{"16 bytes from byte 0", bare(), true},
                                           ReplyCase{"separator only", reply_of(0), true},
                                           ReplyCase{"seven preamble bytes", reply_of(7), true},
                                           ReplyCase{"eight preamble bytes", reply_of(8), false},
                                           ReplyCase{"26 bytes", longer(reply_of(8)), false},
                                           ReplyCase{"15 bytes", std::vector<uint8_t>(15, 0xAA), false},
                                           ReplyCase{"checksum wrong", bad_sum(), false}));

}  // namespace

namespace {

std::vector<uint8_t> last_sent;
bool recording_port(uint32_t, const uint8_t* p, size_t length, bool) {
    if (p) last_sent.assign(p, p + length);
    return true;
}

// A manufacturer parameter is set with the parameter data size its description gives, however
// large, the value first and most significant byte first.
TEST(RdmManufacturerSet, SendsTheDescribedParameterDataSize) {
    reset_rdm_state();
    rdm_register_port(2, &recording_port, 0, 0);
    const RdmUid device{0x7A70, 0x42};
    ASSERT_EQ(rdm_add_device(rdm_transport_direct, 0, 0, device, 0, 2), 1);
    for (uint8_t size : {uint8_t(40), uint8_t(1), uint8_t(250)}) {
        rdm_parameter_table.count = 1;
        RdmParameterDescription& e = rdm_parameter_table.entries[0].description;
        e = RdmParameterDescription{};
        e.pid = 0x8001;
        e.pdl_size = size;
        e.data_type = 5;   // two bytes
        last_sent.clear();
        ASSERT_TRUE(rdm_queue_request(device, rdm_set_command, 0x8001, 0x1234));
        rdm_send_next_request();
        ASSERT_FALSE(last_sent.empty()) << int(size);
        const size_t expected = std::min<size_t>(size, rdm_max_parameter_data);
        EXPECT_EQ(last_sent[23], expected) << int(size);
        ASSERT_EQ(last_sent.size(), 26 + expected);
        EXPECT_EQ(last_sent[24], 0x12) << "the value's high byte first";
        if (size > 1) {
            EXPECT_EQ(last_sent[25], 0x34);
        }
        for (size_t i = 26; i < 24 + expected; ++i) EXPECT_EQ(last_sent[i], 0) << int(size) << " " << i;
        rdm_queue_state.awaiting_reply = 0;
    }
    reset_rdm_state();
}

}  // namespace
