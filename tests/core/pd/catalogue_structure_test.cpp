/*
 * Checks the field-layout catalogue's structure against fixed expectations. The layouts from
 * catalogue::AllLayouts are checked for unique listing and naming, bit ranges that neither overlap
 * nor leave gaps, and a 32-bit length unless exempted. The value tables are checked for
 * consecutive ids, printf formats and match/mask agreement. A sweep of synthetic message headers
 * runs BuildFieldLayout and GetFieldRows in both block modes, and a last test pins chosen texts
 * character for character.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/pd/field_layout.h"
#include "core/pd/field_rows.h"
#include "core/pd/layout_catalogue.h"
#include "tests/core/pd/field_test_packets.h"

namespace qv {
namespace {

using catalogue::kMessageClassNames;
using catalogue::kValueTableCount;
using catalogue::kValueTables;

// Accepts only the class-name table or an element of kValueTables from index 1 through
// kValueTableCount, found by pointer range comparison; index 0 is never accepted.
bool IsCatalogueTable(const ValueTable* t) {
  return t == &kMessageClassNames || (t >= &kValueTables[1] && t <= &kValueTables[kValueTableCount]);
}

// The printf conversions of a format, "%%" excluded.
std::vector<std::string> Conversions(const std::string& format) {
  // Each result runs from the '%' through the first conversion letter, so flags, width and length
  // modifiers stay in it: "%-3d%%" yields just "%-3d". A '%' with no letter after it yields the
  // rest of the string, because substr clamps its count.
  std::vector<std::string> out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::string("diouxXeEfgGcsp").find(format[j]) == std::string::npos) ++j;
    out.push_back(format.substr(i, j - i + 1));
    i = j;
  }
  return out;
}

TEST(CatalogueStructure, LayoutsHaveDisjointFieldsOfValidLengthWithExistingTables) {
  // Pointer identity and name are tracked separately, so a layout listed twice and two distinct
  // layouts sharing a name are reported as different failures.
  std::set<const FieldLayout*> seen;
  std::set<std::string> names;
  for (const FieldLayout* layout : catalogue::AllLayouts()) {
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(seen.insert(layout).second) << layout->name << " listed twice";
    EXPECT_TRUE(names.insert(layout->name).second) << layout->name << " named twice";
    EXPECT_FALSE(layout->fields.empty()) << layout->name;
    // Every bit a field claims is inserted here; a failed insertion means two fields of the same
    // layout overlap.
    std::set<int32_t> bits;
    int32_t sum = 0;
    for (const FieldRecord& f : layout->fields) {
      SCOPED_TRACE(std::string(layout->name) + " / " + f.name);
      EXPECT_GE(f.bitLength, 1);
      EXPECT_LE(f.bitLength, 2080);
      EXPECT_GE(f.bitOffset, 0);
      EXPECT_FALSE(std::string(f.name).empty());
      EXPECT_TRUE(!f.table || IsCatalogueTable(f.table)) << "table outside the catalogue";
      for (int32_t b = f.bitOffset; b < f.bitOffset + f.bitLength; ++b)
        EXPECT_TRUE(bits.insert(b).second) << "bit " << b << " belongs to two fields";
      sum += f.bitLength;
    }
    // Since overlaps are reported above, the sum of field lengths is the number of distinct bits
    // described, and BitLength must agree with it.
    EXPECT_EQ(layout->BitLength(), sum) << layout->name;
  }
  // The catalogue is pinned at 112 layouts, so adding or removing one needs this count changed.
  EXPECT_EQ(seen.size(), 112u);
}

TEST(CatalogueStructure, FieldsCoverTheirLayoutWithoutAGap) {
  // A narrowed field leaves bits no field describes: every layout's fields tile [0, length) exactly, and
  // every layout of one 32-bit data object is 32 bits long.
  for (const FieldLayout* layout : catalogue::AllLayouts()) {
    SCOPED_TRACE(layout->name);
    // Each flag records whether some field describes that bit; the vector is sized from BitLength,
    // not from the fields.
    std::vector<bool> covered(static_cast<size_t>(layout->BitLength()), false);
    for (const FieldRecord& f : layout->fields)
      for (int32_t b = f.bitOffset; b < f.bitOffset + f.bitLength; ++b) {
        // The ASSERT ends the test before the write below could index past the vector.
        ASSERT_LT(b, layout->BitLength()) << f.name << " reaches past the layout";
        covered[static_cast<size_t>(b)] = true;
      }
    for (size_t b = 0; b < covered.size(); ++b) EXPECT_TRUE(covered[b]) << "bit " << b << " has no field";
  }
  using namespace catalogue;
  // Every layout is one 32-bit data object but the headers, lists and blocks named here: a new object layout
  // is held to 32 bits without being listed.
  const std::set<const FieldLayout*> notOneObject = {
      &kSopHeaderRev20,
      &kSopHeaderRev3x,
      &kSopHeaderRev3xExtended,
      &kCablePlugHeaderRev20,
      &kCablePlugHeaderRev3x,
      &kCablePlugHeaderRev3xExtended,
      &kExtendedMessageHeader,
      &kEprRequestObjects,
      &kSvidList,
      &kModeList,
      &kTbt3DiscoverModesVdoSop,
      &kTbt3DiscoverModesVdoCablePlug,
      &kEnterModeObjects,
      &kAttentionObjects,
      &kSourceCapabilitiesExtendedDataBlock,
      &kStatusDataBlockSop,
      &kStatusDataBlockCablePlug,
      &kGetBatteryCapabilitiesDataBlock,
      &kGetBatteryStatusDataBlock,
      &kBatteryCapabilitiesDataBlock,
      &kGetManufacturerInfoDataBlock,
      &kManufacturerInfoDataBlock,
      &kSecurityRequestHeader,
      &kSecurityRequestGetDigests,
      &kSecurityRequestGetCertificate,
      &kSecurityRequestChallenge,
      &kSecurityResponseHeader,
      &kSecurityResponseDigests,
      &kSecurityResponseCertificate,
      &kSecurityResponseChallengeAuth,
      &kSecurityResponseError,
      &kFirmwareUpdateRequestHeader,
      &kFirmwareUpdateRequestPdfuInitiate,
      &kFirmwareUpdateRequestPdfuData,
      &kFirmwareUpdateRequestPdfuDataNr,
      &kFirmwareUpdateRequestVendorSpecific,
      &kFirmwareUpdateResponseHeader,
      &kFirmwareUpdateResponseGetFwId,
      &kFirmwareUpdateResponsePdfuInitiate,
      &kFirmwareUpdateResponsePdfuData,
      &kFirmwareUpdateResponsePdfuValidate,
      &kFirmwareUpdateResponsePdfuDataPause,
      &kFirmwareUpdateResponseVendorSpecific,
      &kPpsStatusDataBlock,
      &kCountryInfoDataBlock,
      &kCountryCodesDataBlock,
      &kSinkCapabilitiesExtendedDataBlock,
      &kExtendedControlDataBlock,
  };
  // Only layouts absent from the set are held to 32 bits; the extended message header is exempt
  // from that but pinned at 16 just after.
  for (const FieldLayout* layout : AllLayouts()) {
    if (notOneObject.count(layout) == 0) {
      EXPECT_EQ(layout->BitLength(), 32) << layout->name;
    }
  }
  EXPECT_EQ(kExtendedMessageHeader.BitLength(), 16);
}

TEST(CatalogueStructure, ValueTablesAreNumberedAndFormatAtMostOneInteger) {
  // Ids start at 1, so element 0 of kValueTables is never read here.
  for (int id = 1; id <= kValueTableCount; ++id) {
    const ValueTable& t = kValueTables[id];
    EXPECT_EQ(t.id, id);
    EXPECT_FALSE(t.entries.empty()) << "V" << id;
    for (const ValueEntry& e : t.entries) {
      const auto conversions = Conversions(e.format);
      EXPECT_LE(conversions.size(), 1u) << "V" << id << ": " << e.format;
      // Only a bare "%d" passes; a width, flag or length modifier such as "%5d" or "%ld" fails.
      for (const std::string& c : conversions) EXPECT_EQ(c, "%d") << "V" << id << ": " << e.format;
      // An exact entry outside the mask would never match.
      EXPECT_EQ(static_cast<uint32_t>(e.match) & ~e.mask, 0u) << "V" << id << ": " << e.format;
    }
  }
}

TEST(CatalogueStructure, EveryEntryOfEveryMessageKindIsConsistent) {
  // Sweep the message kinds: every entry's length is the sum of its layout's fields, the Message Type
  // placeholder is always replaced, and every range reads without trouble.
  for (uint32_t type = 1; type <= 7; ++type)
    for (int rev = 0; rev <= 3; ++rev)
      for (int t = 0; t < 32; ++t)
        for (int numDo = 0; numDo <= 7; numDo += 7)
          for (uint16_t extra : {uint16_t{0}, test::kExtendedBit}) {
            // The type field is masked to 5 bits for revision 2 and above and to 4 bits below, and
            // numDo takes only 0 or 7. The seven fixed words give every range non-zero data to
            // read.
            auto p = test::Message(type, test::Header(t & (rev >= 2 ? 31 : 15), numDo, rev, extra),
                                   {0xFF01A041, 0x28800000, 0, 0, 0x60000000, 0, 0x40000000});
            for (bool fromBlock : {false, true}) {
              // Both block modes are built from the same packet so that each entry list gets the
              // same checks.
              const CFieldLayoutEntries built = BuildFieldLayout(*p, fromBlock);
              for (const LayoutEntry& e : built.Entries()) {
                SCOPED_TRACE(e.layout ? e.layout->name : "-");
                int32_t sum = 0;
                if (e.layout)
                  for (const FieldRecord& f : e.layout->fields) {
                    sum += f.bitLength;
                    if (f.table == &kMessageClassNames) {
                      EXPECT_TRUE(e.TableFor(f) && e.TableFor(f)->id >= 1);
                    }
                  }
                // An entry without a layout keeps sum at 0, so it must have length 0.
                EXPECT_EQ(e.length, sum);
                EXPECT_GE(e.start, 0);
              }
              const auto rows = GetFieldRows(*p, 0, 2200, fromBlock);
              // Non-empty rows are required only outside block mode and for types up to
              // kTypeSopDoublePrime; other combinations may produce none.
              if (!fromBlock && type <= kTypeSopDoublePrime) {
                EXPECT_FALSE(rows.empty());
              }
            }
          }
}

TEST(CatalogueStructure, TextsAreKeptExactly) {
  struct Case {
    int table;
    uint32_t value;
    const char* text;
  };
  const Case values[] = {
      {2, 5, "Ping (Depricated)"},
      {39, 1, "Guranteed Capability Port"},
      {53, 6, "VCONN-Powered USSB Device(VPD)"},
      {93, 1, "UFP_D-cabable"},
      {104, 1, "Request exit from DisplayPort Mode."},
      {123, 1, "USB Type-C Authentication  Protocol Version 1.0"},
      {132, 65535, "The Source does not support this filed., Source's output voltage is 1310700 [mV]."},
      {135, 1, "EPR_GetSource_Cap"},
  };
  // DescribeValue must return the stored text unchanged: for table 132, value 65535 gives both
  // sentences joined exactly as listed.
  for (const Case& c : values) EXPECT_EQ(DescribeValue(&kValueTables[c.table], c.value), c.text);

  struct Name {
    const FieldLayout* layout;
    int32_t offset;
    const char* name;
  };
  // Field names are compared verbatim, so the curly quote in one name and the straight quote in
  // the other must both stay as they are.
  const Name names[] = {
      {&catalogue::kBatteryStatusDataObject, 10, "Battert Info (Battery charging status)"},
      {&catalogue::kActiveCableVdoVdm10, 3, "SOP\u201D Controller Present"},
      {&catalogue::kActiveCableVdo1Vdm2x, 3, "SOP\" Controller Present"},
      {&catalogue::kStatusDataBlockCablePlug, 8, "Flags (Thermal Shutdown"},
      {&catalogue::kCountryCodesDataBlock, 96,
       "6th Contry Code (First character of the Alpha-2 Country code defined by [ISO 3166])"},
      {&catalogue::kSvidList, 96, "SVID7"},
  };
  for (const Name& n : names) {
    // FieldAt looks a field up by its bit offset; the ASSERT stops this test on null before the
    // dereference below.
    const FieldRecord* f = n.layout->FieldAt(n.offset);
    ASSERT_NE(f, nullptr) << n.name;
    EXPECT_STREQ(f->name, n.name);
  }
}

}  // namespace
}  // namespace qv
