// The settings-field table agrees with the conversion and the image it
// describes, and its lookups find what the command line and the form ask.
#include "model/settings_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/settings_image.h"

namespace kestrion {
namespace {

// A 12-bit value whose three nibbles all differ.
constexpr unsigned kMark = 0x5A3;

struct Packed {
  uint8_t bytes[SETTINGS_IMAGE_LEN];
};

Packed packed(regSettings_float record) {
  regSettings_frac frac{};
  Settings_float2frac(&frac, &record);
  packet packets[2] = {};
  SettingsImage image;
  image.regCreatRegSetBuff(packets, &frac);
  Packed out{};
  std::memcpy(out.bytes, packets[0].iData, SETTINGS_IMAGE_LEN / 2);
  std::memcpy(out.bytes + SETTINGS_IMAGE_LEN / 2, packets[1].iData, SETTINGS_IMAGE_LEN / 2);
  return out;
}

// The 12 bits whose upper bits the slot's byte holds: the first of a pair
// (bytes 1, 4, 7, 10) has them in a whole byte, the second in the low half
// of the pair's middle byte.
unsigned twelveBitsAt(const Packed& p, int byte) {
  const bool firstOfPair = (byte - 1) % 3 == 0;
  return firstOfPair ? (p.bytes[byte] << 4) | (p.bytes[byte + 1] >> 4)
                     : ((p.bytes[byte] & 0x0F) << 8) | p.bytes[byte + 1];
}

// Every byte but byte 0 (the type) and the two the slot touches is zero.
void expectOnlySlot(const Packed& p, int byte, const char* name) {
  for (int i = 1; i < SETTINGS_IMAGE_LEN; ++i) {
    const bool slot = i == byte || i == byte + 1;
    const bool sharedHalf = (byte - 1) % 3 == 0 ? i == byte + 1 : i == byte;
    if (!slot) {
      EXPECT_EQ(p.bytes[i], 0) << name << " byte " << i;
    }
    if (sharedHalf) {
      const unsigned otherHalf = (byte - 1) % 3 == 0 ? p.bytes[i] & 0x0F : p.bytes[i] >> 4;
      EXPECT_EQ(otherHalf, 0u) << name << " byte " << i;
    }
  }
}

// A set of type `regul` holding the mark in field f and 0 elsewhere.
regSettings_float marked(const SettingsField& f, int8_t regul) {
  regSettings_float record{};
  record.iFltr = 0;
  record.iRegul = regul;
  record.*f.number = static_cast<float>(kMark / f.fixed->counts);
  return record;
}

TEST(SettingsFields, EachNumberSitsInTheImageWhereTheTableSays) {
  for (const SettingsField& f : kSettingsFields) {
    if (f.kind != FieldKind::Number) continue;
    const regSettings_float record =
        marked(f, f.slot.carried == Carried::OnlyOnOff ? REGUL_ONOFF : REGUL_PSD);
    ASSERT_TRUE(imageCarries(f, record.iRegul)) << f.name;
    const Packed p = packed(record);
    EXPECT_EQ(f.slot.bits, 12) << f.name;
    EXPECT_EQ(twelveBitsAt(p, f.slot.byte), kMark) << f.name;
    expectOnlySlot(p, f.slot.byte, f.name);
  }
}

TEST(SettingsFields, AFieldNotCarriedLeavesTheImageEmpty) {
  for (const SettingsField& f : kSettingsFields) {
    if (f.slot.carried == Carried::Always) continue;
    const regSettings_float record =
        marked(f, f.slot.carried == Carried::OnlyOnOff ? REGUL_PSD : REGUL_ONOFF);
    EXPECT_FALSE(imageCarries(f, record.iRegul)) << f.name;
    const Packed p = packed(record);
    for (int i = 1; i < SETTINGS_IMAGE_LEN; ++i) EXPECT_EQ(p.bytes[i], 0) << f.name << " " << i;
    const SettingsField* partner = slotPartner(f);
    ASSERT_NE(partner, nullptr) << f.name;
    EXPECT_EQ(partner->slot.byte, f.slot.byte);
    EXPECT_TRUE(imageCarries(*partner, record.iRegul)) << partner->name;
  }
  EXPECT_EQ(slotPartner(*findSettingsField("Ti")), findSettingsField("Hyst"));
  EXPECT_EQ(slotPartner(*findSettingsField("K")), nullptr);
}

TEST(SettingsFields, TheFilterAndTheTypeSitWhereTheTableSays) {
  regSettings_float record{};
  record.iFltr = 3;
  record.iRegul = REGUL_BPSD;
  const Packed p = packed(record);
  EXPECT_EQ(p.bytes[findSettingsField("filter")->slot.byte], 3);
  EXPECT_EQ(p.bytes[findSettingsField("type")->slot.byte] & 0x0F, REGUL_BPSD);
}

// The table's range is what the conversion keeps: its ends go through as
// they are, beyond them the value is limited.
TEST(SettingsFields, RangesAreWhatTheConversionKeeps) {
  for (const SettingsField& f : kSettingsFields) {
    if (f.fixed == nullptr) continue;
    const FixedPointScale& s = *f.fixed;
    const auto converted = [&](float value) {
      regSettings_float record{};
      record.*f.number = value;
      regSettings_frac frac{};
      Settings_float2frac(&frac, &record);
      return record.*f.number;
    };
    // The float nearest each end, on the kept side.
    const float top = std::nextafter(static_cast<float>(s.highest), -HUGE_VALF);
    const float bottom = std::nextafter(static_cast<float>(s.lowest), HUGE_VALF);
    EXPECT_EQ(converted(top), top) << f.name;
    EXPECT_EQ(converted(bottom), bottom) << f.name;
    EXPECT_EQ(converted(static_cast<float>(s.highest) + 1), s.replacement) << f.name;
    EXPECT_EQ(converted(static_cast<float>(s.lowest) - 1), static_cast<float>(s.lowest)) << f.name;
  }
}

TEST(SettingsFields, NamesControlsAndKeysAreEachUsedOnce) {
  std::set<std::string> names, keys;
  std::set<int> controls;
  std::vector<float regSettings_float::*> members;
  for (const SettingsField& f : kSettingsFields) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_TRUE(keys.insert(f.sessionKey).second) << f.sessionKey;
    if (f.controlId != 0) {
      EXPECT_TRUE(controls.insert(f.controlId).second) << f.name;
    }
    EXPECT_EQ(findSettingsField(f.name), &f);
    if (f.number != nullptr) {
      EXPECT_EQ(std::count(members.begin(), members.end(), f.number), 0) << f.name;
      members.push_back(f.number);
      EXPECT_EQ(fieldOf(f.number), &f);
    }
  }
  EXPECT_EQ(findSettingsField("tvz"), findSettingsField("Tvz"));
  EXPECT_EQ(findSettingsField("Tv"), nullptr);
  EXPECT_EQ(findSettingsField("Tvzz"), nullptr);
  EXPECT_EQ(findSettingsField(""), nullptr);
}

TEST(SettingsFields, SameSettingsComparesEveryField) {
  regSettings_float a{};
  a.iRegul = REGUL_PSD;
  EXPECT_TRUE(sameSettings(a, a));
  for (const SettingsField& f : kSettingsFields) {
    regSettings_float b = a;
    if (f.kind == FieldKind::Type)
      b.iRegul = REGUL_BPSD;
    else
      b.*f.number = 0.5f;
    EXPECT_FALSE(sameSettings(a, b)) << f.name;
  }
}

TEST(RegulatorTypes, NamedAsTheFormShowsThem) {
  const struct {
    int8_t regul;
    const char* name;
  } cases[] = {{-1, nullptr}, {0, nullptr},  {1, "PSD"},    {2, "BPSD"},
               {3, "ON-OFF"}, {4, "ON-OFF"}, {7, "ON-OFF"}, {127, "ON-OFF"}};
  for (const auto& c : cases) {
    const RegulatorType* type = shownRegulatorType(c.regul);
    if (c.name == nullptr) {
      EXPECT_EQ(type, nullptr) << int{c.regul};
    } else {
      ASSERT_NE(type, nullptr) << int{c.regul};
      EXPECT_STREQ(type->name, c.name) << int{c.regul};
    }
  }
  EXPECT_EQ(findRegulatorType("on-off")->value, REGUL_ONOFF);
  EXPECT_EQ(findRegulatorType("ONOFF"), nullptr);
  // Only bit 2 puts the hysteresis in the image: a 3 is shown as ON-OFF but
  // carries Ti, as the board reads it.
  EXPECT_FALSE(carriesHysteresis(3));
  EXPECT_TRUE(carriesHysteresis(4));
  EXPECT_TRUE(carriesHysteresis(-4));
}

}  // namespace
}  // namespace kestrion
