// pingersTable rows and column getters over real PINGERs, driven by a hand-advanced
// clock; no agent and no network.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "pinger_test_support.h"
#include "pingersTable_data_access.h"
#include "pingersTable_data_get.h"
#include "pingersTable_interface.h"
#include "uptimeSeconds.h"

namespace {

// A variable's value as the GET step hands it to a string getter: its own 40-byte buffer.
struct StringSlot {
    // The 40 bytes start zeroed, and ptr and len point at them the way the GET step hands a buffer
    // to a string getter.
    unsigned char buf[40] = {};
    char* ptr = reinterpret_cast<char*>(buf);
    size_t len = sizeof(buf);
    // A getter whose value exceeds 40 bytes leaves ptr on a buffer of its own; only that buffer is
    // released here, never the inline one.
    ~StringSlot() {
        if (ptr != reinterpret_cast<char*>(buf)) free(ptr);
    }
    // Bytes are taken by len, not up to a terminator, so binary values such as the four address
    // bytes come back whole.
    std::string value() const { return std::string(ptr, len); }
    // True when the getter's value fitted the inline 40 bytes.
    bool own_buffer() const { return ptr == reinterpret_cast<const char*>(buf); }
};

class PingersTableData : public ::testing::Test {
protected:
    // The container list is initialised before the named table container is looked up; without a
    // container every test stops here.
    void SetUp() override {
        netsnmp_container_init_list();
        container_ = netsnmp_container_find("pingersTable:table_container");
        ASSERT_NE(container_, nullptr);
    }

    void TearDown() override {
        if (container_) {
            // Each row context is released through the table's own release function before the
            // container itself is freed.
            CONTAINER_CLEAR(container_, [](void* row, void*) {
                pingersTable_release_rowreq_ctx(static_cast<pingersTable_rowreq_ctx_s*>(row));
            }, nullptr);
            CONTAINER_FREE(container_);
        }
        // Load stores the address of pingers_ in snmp_pingers; resetting it keeps it from pointing
        // into a fixture that is being destroyed.
        snmp_pingers = nullptr;
    }

    // Builds one row per PINGER in pingers_, in vector order.
    void Load() { ASSERT_EQ(0, pingersTable_container_load(container_, pingers_)); }

    // Turns a table index into its OID key and looks the row up; returns nullptr when the
    // conversion fails or no row has that index. Row 1 has pinger_index 0.
    pingersTable_rowreq_ctx_s* Row(uint32_t tbl_idx) {
        oid buf[MAX_OID_LEN];
        netsnmp_index key;
        key.oids = buf;
        key.len = OID_LENGTH(buf);
        pingersTable_mib_index_s mib_idx{tbl_idx};
        if (0 != pingersTable_index_to_oid(&key, &mib_idx)) return nullptr;
        return static_cast<pingersTable_rowreq_ctx_s*>(CONTAINER_FIND(container_, &key));
    }

    unsigned long Unsigned(int (*getter)(pingersTable_rowreq_ctx_s*, unsigned long*),
                           pingersTable_rowreq_ctx_s* row) {
        // The preset marker shows whether the getter wrote the output.
        unsigned long value = 0xdeadbeef;
        EXPECT_EQ(MFD_SUCCESS, getter(row, &value));
        return value;
    }

    long Signed(int (*getter)(pingersTable_rowreq_ctx_s*, long*), pingersTable_rowreq_ctx_s* row) {
        long value = 0xdead;
        EXPECT_EQ(MFD_SUCCESS, getter(row, &value));
        return value;
    }

    // The eight bit columns in display-position order, position 0 first.
    std::vector<unsigned long> Bits(pingersTable_rowreq_ctx_s* row) {
        return {Unsigned(bit0_get, row), Unsigned(bit1_get, row), Unsigned(bit2_get, row),
                Unsigned(bit3_get, row), Unsigned(bit4_get, row), Unsigned(bit5_get, row),
                Unsigned(bit6_get, row), Unsigned(bit7_get, row)};
    }

    // Supplies the hand-advanced clock (seams_.clock) that timestamps the datagrams passed to
    // PINGER::Update.
    ScopedPingerSeams seams_;
    std::vector<PINGER> pingers_;
    netsnmp_container* container_ = nullptr;
};

TEST_F(PingersTableData, RowsCopyIpAddressAndDescriptionAtLoad) {
    PingerParams first = MakeParams("10.1.2.3");
    // A 300-byte address with a distinctive start, so the 255-byte cut can be checked against
    // substr(0, 255).
    first.address = std::string(300, 'x').replace(0, 10, "0123456789");
    first.description = "";
    PingerParams second = MakeParams("192.168.7.254");
    second.address = std::string(40, 'a');
    second.description = "cellar";
    pingers_.emplace_back(first, 1);
    pingers_.emplace_back(second, 1);
    Load();
    ASSERT_EQ(2u, CONTAINER_SIZE(container_));
    EXPECT_EQ(&pingers_, snmp_pingers);

    pingersTable_rowreq_ctx_s* row1 = Row(1);
    pingersTable_rowreq_ctx_s* row2 = Row(2);
    ASSERT_NE(row1, nullptr);
    ASSERT_NE(row2, nullptr);
    EXPECT_EQ(nullptr, Row(3));
    EXPECT_EQ(0u, row1->pinger_index);
    EXPECT_EQ(1u, row2->pinger_index);
    ASSERT_EQ(1u, row2->row_index.len);
    EXPECT_EQ(2u, row2->row_index.oids[0]);

    StringSlot ip;
    ASSERT_EQ(MFD_SUCCESS, ip_get(row1, &ip.ptr, &ip.len));
    EXPECT_EQ(std::string("\x0a\x01\x02\x03", 4), ip.value());
    EXPECT_TRUE(ip.own_buffer());

    StringSlot address;  // longer than the variable's buffer: a buffer of its own
    ASSERT_EQ(MFD_SUCCESS, address_get(row1, &address.ptr, &address.len));
    EXPECT_EQ(first.address.substr(0, 255), address.value());
    EXPECT_FALSE(address.own_buffer());

    StringSlot empty;
    ASSERT_EQ(MFD_SUCCESS, description_get(row1, &empty.ptr, &empty.len));
    // An empty description gives length 0 and keeps the inline buffer.
    EXPECT_EQ(0u, empty.len);
    EXPECT_TRUE(empty.own_buffer());

    StringSlot ip2, address2, description2;
    ASSERT_EQ(MFD_SUCCESS, ip_get(row2, &ip2.ptr, &ip2.len));
    EXPECT_EQ(std::string("\xc0\xa8\x07\xfe", 4), ip2.value());
    ASSERT_EQ(MFD_SUCCESS, address_get(row2, &address2.ptr, &address2.len));
    EXPECT_EQ(second.address, address2.value());
    EXPECT_TRUE(address2.own_buffer());  // 40 bytes still fit
    ASSERT_EQ(MFD_SUCCESS, description_get(row2, &description2.ptr, &description2.len));
    EXPECT_EQ("cellar", description2.value());
}

TEST_F(PingersTableData, LiveColumnsBeforeAndAfterDatagrams) {
    PingerParams params = MakeParams("10.0.0.1");
    params.temperature.k = 0.25;
    params.temperature.b = -20.53;
    params.temperature.minTemp = -5;
    params.temperature.maxTemp = 30;
    // Display position 0 shows input 2, 1 shows input 0, 2 shows input 1.
    params.bits[0].order = 2;
    params.bits[1].order = 0;
    params.bits[2].order = 1;
    pingers_.emplace_back(params, 1);
    pingers_.emplace_back(MakeParams("10.0.0.2"), 1);
    Load();
    pingersTable_rowreq_ctx_s* row = Row(1);
    ASSERT_NE(row, nullptr);

    // The initial values of a pinger that has sent nothing.
    EXPECT_EQ(2u, Unsigned(state_get, row));
    EXPECT_EQ(0u, Unsigned(lastTime_get, row));
    EXPECT_EQ(0u, Unsigned(averageTime_get, row));
    EXPECT_EQ(170u, Unsigned(ax_get, row));
    EXPECT_EQ(0u, Unsigned(dx_get, row));
    // Reading 170 with k 0.25 and b -20.53 gives 21.97 degrees, shown as 219 tenths.
    EXPECT_EQ(219, Signed(temperature_get, row));  // 170 * 0.25 - 20.53 = 21.97
    EXPECT_EQ(1, Signed(temperatureState_get, row));  // not yet evaluated

    // Reading 50: 12.5 - 20.53 = -8.03 degrees, below the minimum.
    pingers_[0].Update(static_cast<char>(0x82), 50, 2);
    EXPECT_EQ(0u, Unsigned(state_get, row));
    EXPECT_EQ(0u, Unsigned(lastTime_get, row));  // one arrival time only
    EXPECT_EQ(0u, Unsigned(averageTime_get, row));
    EXPECT_EQ(50u, Unsigned(ax_get, row));
    EXPECT_EQ(0x82u, Unsigned(dx_get, row));
    EXPECT_EQ((std::vector<unsigned long>{0, 0, 1, 0, 0, 0, 0, 1}), Bits(row));
    // Reading 50 gives -8.03 degrees, which is -80.3 tenths, truncated toward zero to -80.
    EXPECT_EQ(-80, Signed(temperature_get, row));
    EXPECT_EQ(0, Signed(temperatureState_get, row));

    // Arrivals 2 s and then 3 s apart average 2.5 s, reported as 2500 ms. 0x05 sets inputs 0 and
    // 2, shown at positions 1 and 0.
    seams_.clock.Advance(2.0);
    pingers_[0].Update(static_cast<char>(0x05), 200, 2);  // 29.47 degrees: within
    seams_.clock.Advance(3.0);
    pingers_[0].Update(static_cast<char>(0x05), 250, 2);  // 41.97 degrees: above
    EXPECT_EQ(static_cast<unsigned long>(seams_.clock.GetTime()), Unsigned(lastTime_get, row));
    EXPECT_EQ(2500u, Unsigned(averageTime_get, row));
    EXPECT_EQ((std::vector<unsigned long>{1, 1, 0, 0, 0, 0, 0, 0}), Bits(row));
    // 250 * 0.25 - 20.53 = 41.97 degrees, shown as 419; above MaxTemp 30 the state is 2.
    EXPECT_EQ(419, Signed(temperature_get, row));
    EXPECT_EQ(2, Signed(temperatureState_get, row));

    // The second row still reads its own pinger.
    pingersTable_rowreq_ctx_s* row2 = Row(2);
    ASSERT_NE(row2, nullptr);
    EXPECT_EQ(2u, Unsigned(state_get, row2));
    EXPECT_EQ(170u, Unsigned(ax_get, row2));
}

TEST_F(PingersTableData, TemperatureStateWithCheckingDisabledIsOne) {
    PingerParams params = MakeParams("10.0.0.1");
    params.temperature.disabled = true;
    params.temperature.maxTemp = 10;  // every reading is above it
    pingers_.emplace_back(params, 1);
    Load();
    pingers_[0].Update(0, 200, 2);
    // With checking disabled, the state is 1 even though 200 degrees (2000 tenths) exceeds MaxTemp
    // 10.
    EXPECT_EQ(1, Signed(temperatureState_get, Row(1)));
    EXPECT_EQ(2000, Signed(temperature_get, Row(1)));
}

TEST_F(PingersTableData, NullArgumentsAreRefusedWithoutAReadOrAWrite) {
    pingers_.emplace_back(MakeParams("10.0.0.1"), 1);
    Load();
    unsigned long value = 7;
    long svalue = 7;
    StringSlot slot;
    // Each null row or null output pointer returns MFD_ERROR before anything is touched, so the
    // values stay 7.
    EXPECT_EQ(MFD_ERROR, state_get(nullptr, &value));
    EXPECT_EQ(MFD_ERROR, state_get(Row(1), nullptr));
    EXPECT_EQ(MFD_ERROR, temperature_get(nullptr, &svalue));
    EXPECT_EQ(MFD_ERROR, address_get(Row(1), nullptr, &slot.len));
    EXPECT_EQ(MFD_ERROR, ip_get(nullptr, &slot.ptr, &slot.len));
    EXPECT_EQ(7u, value);
    EXPECT_EQ(7, svalue);
}

// Seconds are truncated to whole milliseconds and kept modulo 2^32. 4294967.5 s is 4294967500 ms,
// minus 4294967296 gives 204. -0.0015 s truncates to -1 ms, which is 4294967295, and NaN gives 0.
TEST(PingersTableValues, AverageTimeIsMillisecondsTruncatedModulo2To32) {
    static const struct {
        double seconds;
        uint32_t expected;
    } cases[] = {
        {0.0, 0},           {2.5, 2500},           {0.0009, 0},
        {1.9999, 1999},     {4294967.5, 204},
        {-0.0015, 4294967295u},  // a clock set back: -1 ms, modulo 2^32
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, pingersTable_averageTime_value(c.seconds)) << "seconds " << c.seconds;
}

// Degrees times ten, truncated toward zero, then clamped to the 32-bit range. 214748364.75 gives
// 2147483647.5, which becomes 2147483647. -214748364.75 truncates to -2147483647, and
// -214748364.85 (-2147483648.5) clamps to -2147483648. NaN gives 0.
TEST(PingersTableValues, TemperatureIsTenthsTruncatedTowardZeroAndClamped) {
    const double inf = std::numeric_limits<double>::infinity();
    static const struct {
        double degrees;
        long expected;
    } cases[] = {
        {23.47, 234},           {-5.06, -50},         {0.09, 0},
        {-0.09, 0},             {36.0, 360},
        {214748364.75, 2147483647},   {1e12, 2147483647},
        {-214748364.75, -2147483647}, {-214748364.85, -2147483648L},
        {-1e12, -2147483648L},  {inf, 2147483647},    {-inf, -2147483648L},
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, pingersTable_temperature_value(c.degrees)) << "degrees " << c.degrees;
}

TEST(PingersTableValues, TemperatureStateMapping) {
    static const struct {
        int tempStatus;
        long expected;
    } cases[] = {{0, 1}, {1, 0}, {2, 2}, {3, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, pingersTable_temperatureState_value(c.tempStatus))
            << "tempStatus " << c.tempStatus;
}

// The index is a single sub-identifier equal to tbl_idx; the largest 32-bit value survives the
// round trip.
TEST(PingersTableValues, IndexOidRoundTrip) {
    for (uint32_t tbl_idx : {1u, 2u, 300u, 4294967295u}) {
        oid buf[MAX_OID_LEN];
        netsnmp_index idx;
        idx.oids = buf;
        idx.len = OID_LENGTH(buf);
        pingersTable_mib_index_s in{tbl_idx};
        ASSERT_EQ(0, pingersTable_index_to_oid(&idx, &in)) << "tbl_idx " << tbl_idx;
        ASSERT_EQ(1u, idx.len) << "tbl_idx " << tbl_idx;
        EXPECT_EQ(tbl_idx, idx.oids[0]);
        pingersTable_mib_index_s out{0};
        ASSERT_EQ(0, pingersTable_index_from_oid(&idx, &out)) << "tbl_idx " << tbl_idx;
        EXPECT_EQ(tbl_idx, out.tbl_idx);
    }
}

TEST(UptimeSecondsValue, ClampedToInteger32) {
    static const struct {
        long long seconds;
        int expected;
    } cases[] = {
        {0, 0}, {5, 5}, {-3, -3}, {2147483647LL, 2147483647}, {2147483648LL, 2147483647},
        {-2147483648LL, -2147483647 - 1}, {-2147483649LL, -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, uptimeSeconds_value(c.seconds)) << "seconds " << c.seconds;
}

}  // namespace
