/*
 * Builds, for one captured USB PD message, the list of catalogue layouts that describe its bit
 * ranges, either of the message bytes or of its reassembled extended block. BuildFieldLayout adds
 * the header layout and then hands the payload to AddDataPayload or AddExtendedPayload; these read
 * fields through a CFieldBitSource to choose the layouts. Vendor Defined messages go on to
 * AddVendorDefined and Discover Identity, and power objects are mapped by PowerObjectLayout. The
 * header entry and the VDM header entry also carry a value-table substitution, so one shared
 * layout can show names that depend on the message. Every result is built into a fresh
 * CFieldLayoutEntries on each call.
 */
#include "core/pd/field_layout.h"

#include "core/pd/field_bits.h"
#include "core/pd/pd_names.h"
#include "core/pd/power_objects.h"
#include "core/util/pd_vocabulary.h"

namespace qv {

namespace cat = catalogue;

// The slot is reset so that no table choice from an earlier entry survives; once 17 entries are
// held the call returns null, which is why callers check the pointer before setting `replaces` and
// `with`. A null layout gives length 0, so Contains() never matches that entry.
LayoutEntry* CFieldLayoutEntries::Add(int32_t start, const FieldLayout* layout) {
  if (count_ >= kMaxEntries) return nullptr;
  LayoutEntry& e = entries_[count_++];
  e = LayoutEntry{};
  e.start = start;
  e.layout = layout;
  e.length = layout ? layout->BitLength() : 0;
  return &e;
}

namespace {

// Request object layout for a request against the power object `pdo`.
const FieldLayout* RequestLayout(uint32_t pdo, bool rev3x, bool giveBack) {
  // Battery and Fixed/Variable requests each have four forms, picked by revision and the give-back
  // flag; PPS and both AVS kinds have one form each, and an unknown APDO falls through to its own
  // layout.
  switch (ClassifyPdo(pdo)) {
    case PdoKind::kBattery:
      if (rev3x) return giveBack ? &cat::kBatteryRdoRev3xGb1 : &cat::kBatteryRdoRev3xGb0;
      return giveBack ? &cat::kBatteryRdoRev20Gb1 : &cat::kBatteryRdoRev20Gb0;
    case PdoKind::kFixed:
    case PdoKind::kVariable:
      if (rev3x) return giveBack ? &cat::kFixedVariableRdoRev3xGb1 : &cat::kFixedVariableRdoRev3xGb0;
      return giveBack ? &cat::kFixedVariableRdoRev20Gb1 : &cat::kFixedVariableRdoRev20Gb0;
    case PdoKind::kSprPps:
      return &cat::kPpsRdo;
    case PdoKind::kEprAvs:
    case PdoKind::kSprAvs:
      return &cat::kAvsRdo;
    case PdoKind::kUnknownApdo:
      break;
  }
  return &cat::kRdoForAnUnknownApdo;
}

// Version of a UFP or DFP VDO: its "VDO Version" field, bits 31..29. (Reading bits 31..28 would let the
// reserved bit 28 shift every version by one and pick the wrong layout for versions 1.1 and 1.2.)
int VdoVersion(uint32_t vdo) { return static_cast<int>((vdo >> 29) & 7); }

// Version 0 has its own layout, 1 and 2 share one, and 3 and up another; below version 3 a second
// word is described at at + 32.
void AddUfpVdo(CFieldLayoutEntries& out, int32_t at, int version) {
  out.Add(at, version == 0 ? &cat::kUfpVdoV0 : version <= 2 ? &cat::kUfpVdoV1To2 : &cat::kUfpVdoV3Up);
  if (version < 3) out.Add(at + 32, &cat::kUfpVdo2);
}

void AddDfpVdo(CFieldLayoutEntries& out, int32_t at, int version) {
  out.Add(at, version == 0 ? &cat::kDfpVdoV0 : version == 1 ? &cat::kDfpVdoV1 : &cat::kDfpVdoV2Up);
}

// Compared with the upper 16 bits of the structured VDM header.
constexpr uint32_t kSvidDisplayPort = 0xFF01;
constexpr uint32_t kSvidTbt3 = 0x8087;

// Data object k starts at bit 16 + 32k (byte 2 + 4k), after the 16-bit message header, so the VDM
// header is object 0 and the ID Header, Cert Stat and Product VDOs are objects 1 to 3, at bits 48,
// 80 and 112.
void AddDiscoverIdentity(CFieldLayoutEntries& out, const CCCPacket& packet, const CFieldBitSource& src,
                         bool v2x) {
  const bool sop = packet.type == kTypeSop;
  if (sop)
    out.Add(48, v2x ? &cat::kIdHeaderSopVdm2x : &cat::kIdHeaderSopVdm10);
  else
    out.Add(48, v2x ? &cat::kIdHeaderCablePlugVdm2x : &cat::kIdHeaderCablePlugVdm10);
  out.Add(80, &cat::kCertStatVdo);
  out.Add(112, &cat::kProductVdo);

  // The ID Header is object 1; its product-type fields decide which product VDOs follow from
  // object 4 (bit 144) on.
  const uint32_t idHeader = src.Word(2 + 4 * 1);
  const int pt = static_cast<int>((idHeader >> 27) & 7);  // UFP or cable plug product type
  const int dt = static_cast<int>((idHeader >> 23) & 7);  // DFP product type
  auto version = [&](int k) { return VdoVersion(src.Word(2 + 4 * k)); };
  const bool ufpType = pt == 1 || pt == 2;
  const bool dfpType = dt >= 1 && dt <= 3;

  if (sop) {
    // Both VDOs are described only with seven objects: the UFP VDO in object 4 and, for versions
    // below 3, its second word in object 5 at bit 176; the DFP VDO then sits in object 6 at bit
    // 208.
    if (packet.NumDataObjects() == 7 && v2x && ufpType && dfpType) {
      AddUfpVdo(out, 144, version(4));
      AddDfpVdo(out, 208, version(6));
    } else if (packet.Header() & 0x0020) {  // sent as DFP
      if (dfpType && v2x) AddDfpVdo(out, 144, version(4));
    } else if (ufpType && v2x) {
      AddUfpVdo(out, 144, version(4));
    } else if (pt == 5) {
      out.Add(144, v2x ? &cat::kAmaVdoVdm2x : &cat::kAmaVdoVdm10);
    } else if (pt == 6 && v2x) {
      out.Add(144, &cat::kVpdVdo);
    }
    return;
  }
  // Cable plugs: product type 3 is a passive cable, 4 an active one, and the VDM 2.x active form
  // has two VDOs at 144 and 176.
  if (pt == 3) {
    out.Add(144, v2x ? &cat::kPassiveCableVdoVdm2x : &cat::kPassiveCableVdoVdm10);
  } else if (pt == 4) {
    if (!v2x) {
      out.Add(144, &cat::kActiveCableVdoVdm10);
    } else {
      out.Add(144, &cat::kActiveCableVdo1Vdm2x);
      out.Add(176, &cat::kActiveCableVdo2);
    }
  }
}

void AddVendorDefined(CFieldLayoutEntries& out, const CCCPacket& packet, const CFieldBitSource& src) {
  const uint32_t vdm = src.Word(2);
  // Bit 15 clear marks an unstructured VDM: only its header is described.
  if (!(vdm & 0x8000)) {
    out.Add(16, &cat::kUnstructuredVdmHeader);
    return;
  }
  // Version bits 14..13 nonzero select the 2.x headers; the command is bits 4..0 and the SVID bits
  // 31..16.
  const bool v2x = ((vdm >> 13) & 3) != 0;
  const int command = static_cast<int>(vdm & 0x1F);
  const uint32_t svid = vdm >> 16;
  const FieldLayout* header = &cat::kStructuredVdmHeaderV10;
  if (v2x)
    header = command >= kVdmEnterMode && command <= kVdmAttention ? &cat::kStructuredVdmHeaderV2xModeCommands
                                                                  : &cat::kStructuredVdmHeaderV2x;
  // For any SVID other than DisplayPort the table is replaced by itself, which leaves the names
  // unchanged.
  if (LayoutEntry* e = out.Add(16, header)) {
    e->replaces = cat::ValueTableById(44);
    e->with = cat::ValueTableById(svid == kSvidDisplayPort ? 6 : 44);
  }

  const int numDo = packet.NumDataObjects();
  switch (command) {
    case kVdmDiscoverIdentity:
      AddDiscoverIdentity(out, packet, src, v2x);
      break;
    case kVdmDiscoverSvids:
      out.Add(48, &cat::kSvidList);
      break;
    case kVdmDiscoverModes:
      if (svid == kSvidDisplayPort) {
        // Six entries, at bits 48, 80, 112, 144, 176 and 208, are added whatever the object count.
        for (int32_t at = 48; at <= 208; at += 32) out.Add(at, &cat::kDisplayPortCapabilitiesVdo);
      } else if (svid == kSvidTbt3) {
        out.Add(48, packet.type == kTypeSop ? &cat::kTbt3DiscoverModesVdoSop
                                            : &cat::kTbt3DiscoverModesVdoCablePlug);
      } else {
        out.Add(48, &cat::kModeList);
      }
      break;
    case kVdmEnterMode:
      // Two or more objects means the VDM header is followed by at least one VDO to describe.
      if (numDo >= 2) out.Add(48, svid == kSvidTbt3 ? &cat::kTbt3EnterModeVdo : &cat::kEnterModeObjects);
      break;
    case kVdmAttention:
      if (numDo >= 2)
        out.Add(48, svid == kSvidDisplayPort ? &cat::kDisplayPortStatusVdo : &cat::kAttentionObjects);
      break;
    case kVdmDisplayPortStatusUpdate:
      if (svid == kSvidDisplayPort && numDo >= 2) out.Add(48, &cat::kDisplayPortStatusVdo);
      break;
    case kVdmDisplayPortConfigure:
      if (svid == kSvidDisplayPort && numDo >= 2) out.Add(48, &cat::kDisplayPortConfigurationsVdo);
      break;
    default:
      break;
  }
}

void AddDataPayload(CFieldLayoutEntries& out, const CCCPacket& packet, const CFieldBitSource& src,
                    bool rev3x) {
  // Object i is the little-endian word at byte 2 + 4i.
  auto object = [&](int i) { return src.Word(2 + 4 * i); };
  switch (packet.GetMessageType()) {
    case kDataSourceCapabilities:
    case kDataSinkCapabilities:
      // Seven slots are always added whatever the object count, for at most eight entries with the
      // header.
      for (int i = 0; i < 7; ++i)
        out.Add(16 + 32 * i,
                PowerObjectLayout(object(i), packet.GetMessageType() == kDataSourceCapabilities, rev3x));
      break;
    case kDataRequest: {
      uint32_t pdo = 0;
      // A Request gets no payload entry when the power object it refers to cannot be found.
      if (ReferencedPowerObject(packet, pdo)) out.Add(16, RequestLayout(pdo, rev3x, RdoGiveBack(object(0))));
      break;
    }
    case kDataBist:
      out.Add(16, &cat::kBistDataObject);
      break;
    case kDataBatteryStatus:
      out.Add(16, &cat::kBatteryStatusDataObject);
      break;
    case kDataAlert:
      out.Add(16, &cat::kAlertDataObject);
      break;
    case kDataGetCountryInfo:
      out.Add(16, &cat::kCountryCodeDataObject);
      break;
    case kDataEnterUsb:
      out.Add(16, &cat::kEnterUsbDataObject);
      break;
    case kDataEprRequest:  // the RDO, then the copy of the PDO it asks for
      if (packet.NumDataObjects() >= 2) {
        // Object 1 is the copy of the requested PDO, so it picks the RDO form directly, always as
        // revision 3.x.
        out.Add(16, RequestLayout(object(1), true, RdoGiveBack(object(0))));
        out.Add(48, PowerObjectLayout(object(1), true, true));
      } else {
        out.Add(16, &cat::kEprRequestObjects);
      }
      break;
    case kDataEprMode:
      out.Add(16, &cat::kEprModeDataObject);
      break;
    case kDataSourceInfo:
      out.Add(16, &cat::kSourceInformationDataObject);
      break;
    case kDataRevision:
      out.Add(16, &cat::kRevisionMessageDataObject);
      break;
    case kDataVendorDefined:
      AddVendorDefined(out, packet, src);
      break;
    default:
      break;
  }
}

void AddExtendedPayload(CFieldLayoutEntries& out, const CCCPacket& packet, const CFieldBitSource& src,
                        int32_t base) {
  // `base` is 0 in the block view and 32 in the message view, after the message and extended
  // headers; the byte after the first selects which body layout follows the 16-bit header at base
  // + 16.
  const uint8_t byte1 = src.Byte(base / 8 + 1);
  const int32_t second = base + 16;
  switch (packet.GetMessageType()) {
    case kExtSourceCapabilitiesExtended:
      out.Add(base, &cat::kSourceCapabilitiesExtendedDataBlock);
      break;
    case kExtStatus:
      // A Status message of any other packet type gets no block entry.
      if (packet.type == kTypeSop)
        out.Add(base, &cat::kStatusDataBlockSop);
      else if (packet.type == kTypeSopPrime || packet.type == kTypeSopDoublePrime)
        out.Add(base, &cat::kStatusDataBlockCablePlug);
      break;
    case kExtGetBatteryCap:
      out.Add(base, &cat::kGetBatteryCapabilitiesDataBlock);
      break;
    case kExtGetBatteryStatus:
      out.Add(base, &cat::kGetBatteryStatusDataBlock);
      break;
    case kExtBatteryCapabilities:
      out.Add(base, &cat::kBatteryCapabilitiesDataBlock);
      break;
    case kExtGetManufacturerInfo:
      out.Add(base, &cat::kGetManufacturerInfoDataBlock);
      break;
    case kExtManufacturerInfo:
      out.Add(base, &cat::kManufacturerInfoDataBlock);
      break;
    case kExtSecurityRequest:
      out.Add(base, &cat::kSecurityRequestHeader);
      if (byte1 == 0x81) out.Add(second, &cat::kSecurityRequestGetDigests);
      if (byte1 == 0x82) out.Add(second, &cat::kSecurityRequestGetCertificate);
      if (byte1 == 0x83) out.Add(second, &cat::kSecurityRequestChallenge);
      break;
    case kExtSecurityResponse:
      out.Add(base, &cat::kSecurityResponseHeader);
      if (byte1 == 0x01) out.Add(second, &cat::kSecurityResponseDigests);
      if (byte1 == 0x02) out.Add(second, &cat::kSecurityResponseCertificate);
      if (byte1 == 0x03) out.Add(second, &cat::kSecurityResponseChallengeAuth);
      if (byte1 == 0x7F) out.Add(second, &cat::kSecurityResponseError);
      break;
    case kExtFirmwareUpdateRequest:
      out.Add(base, &cat::kFirmwareUpdateRequestHeader);
      if (byte1 == 0x82) out.Add(second, &cat::kFirmwareUpdateRequestPdfuInitiate);
      if (byte1 == 0x83) out.Add(second, &cat::kFirmwareUpdateRequestPdfuData);
      if (byte1 == 0x84) out.Add(second, &cat::kFirmwareUpdateRequestPdfuDataNr);
      if (byte1 == 0xFF) out.Add(second, &cat::kFirmwareUpdateRequestVendorSpecific);
      break;
    case kExtFirmwareUpdateResponse:
      out.Add(base, &cat::kFirmwareUpdateResponseHeader);
      if (byte1 == 0x01) out.Add(second, &cat::kFirmwareUpdateResponseGetFwId);
      if (byte1 == 0x02) out.Add(second, &cat::kFirmwareUpdateResponsePdfuInitiate);
      if (byte1 == 0x03) out.Add(second, &cat::kFirmwareUpdateResponsePdfuData);
      if (byte1 == 0x05) out.Add(second, &cat::kFirmwareUpdateResponsePdfuValidate);
      if (byte1 == 0x07) out.Add(second, &cat::kFirmwareUpdateResponsePdfuDataPause);
      if (byte1 == 0x7F) out.Add(second, &cat::kFirmwareUpdateResponseVendorSpecific);
      break;
    case kExtPpsStatus:
      out.Add(base, &cat::kPpsStatusDataBlock);
      break;
    case kExtCountryInfo:
      out.Add(base, &cat::kCountryInfoDataBlock);
      break;
    case kExtCountryCodes:
      out.Add(base, &cat::kCountryCodesDataBlock);
      break;
    case kExtSinkCapabilitiesExtended:
      out.Add(base, &cat::kSinkCapabilitiesExtendedDataBlock);
      break;
    case kExtExtendedControl:
      out.Add(base, &cat::kExtendedControlDataBlock);
      break;
    case kExtEprSourceCapabilities:
    case kExtEprSinkCapabilities:
      // Thirteen slots from `base`: with base 32 the last sits at bit 416, and the message view
      // then holds 15 entries.
      for (int i = 0; i < 13; ++i) {
        int32_t at = base + 32 * i;
        out.Add(at, PowerObjectLayout(src.Bits(at, 32), packet.GetMessageType() == kExtEprSourceCapabilities,
                                      true));
      }
      break;
    case kExtVendorDefinedExtended:
      out.Add(base, &cat::kUnstructuredVdmHeader);
      break;
    default:
      break;
  }
}

// The Message Type names of the header: by message class and revision.
const ValueTable* MessageTypeNames(const CCCPacket& packet, bool rev3x) {
  // Extended messages use one table; otherwise data and control messages each have a table per
  // revision.
  if (packet.IsExtended()) return cat::ValueTableById(5);
  if (packet.NumDataObjects() != 0) return cat::ValueTableById(rev3x ? 4 : 3);
  return cat::ValueTableById(rev3x ? 2 : 1);
}

}  // namespace

const FieldLayout* PowerObjectLayout(uint32_t word, bool source, bool rev3x) {
  switch (ClassifyPdo(word)) {
    case PdoKind::kBattery:
      return source ? &cat::kBatteryPdoSource : &cat::kBatteryPdoSink;
    case PdoKind::kVariable:
      return source ? &cat::kVariablePdoSource : &cat::kVariablePdoSink;
    case PdoKind::kSprPps:
      return source ? &cat::kSprPpsApdoSource : &cat::kSprPpsApdoSink;
    case PdoKind::kEprAvs:
      return source ? &cat::kEprAvsApdoSource : &cat::kEprAvsApdoSink;
    case PdoKind::kSprAvs:
      return source ? &cat::kSprAvsApdoSource : &cat::kSprAvsApdoSink;
    case PdoKind::kUnknownApdo:
      return source ? &cat::kUnknownApdoSource : &cat::kUnknownApdoSink;
    case PdoKind::kFixed:
      break;
  }
  // Only Fixed PDOs depend on the revision.
  if (source) return rev3x ? &cat::kFixedPdoSourceRev3x : &cat::kFixedPdoSourceRev20;
  return rev3x ? &cat::kFixedPdoSinkRev3x : &cat::kFixedPdoSinkRev20;
}

CFieldLayoutEntries BuildFieldLayout(const CCCPacket& packet, bool fromBlock) {
  CFieldLayoutEntries out;
  const uint16_t header = packet.Header();
  // Header bits 7..6 hold the revision; 2 and above counts as 3.x.
  const bool rev3x = ((header >> 6) & 3) >= 2;
  const bool extended = packet.IsExtended();

  if (!fromBlock) {
    const FieldLayout* headerLayout = nullptr;
    // Other packet types leave the header layout null, yet the entry is still added with length 0
    // and its table choice.
    if (packet.type == kTypeSop) {
      headerLayout = !rev3x     ? &cat::kSopHeaderRev20
                     : extended ? &cat::kSopHeaderRev3xExtended
                                : &cat::kSopHeaderRev3x;
    } else if (packet.type == kTypeSopPrime || packet.type == kTypeSopDoublePrime) {
      // Cable-plug headers take the extended form from header bit 15 directly.
      headerLayout = !rev3x              ? &cat::kCablePlugHeaderRev20
                     : (header & 0x8000) ? &cat::kCablePlugHeaderRev3xExtended
                                         : &cat::kCablePlugHeaderRev3x;
    }
    if (LayoutEntry* e = out.Add(0, headerLayout)) {
      e->replaces = &cat::kMessageClassNames;
      e->with = MessageTypeNames(packet, rev3x);
    }
    if (extended) out.Add(16, &cat::kExtendedMessageHeader);
  }

  if (extended) {
    // In the message view the payload of a message with a reassembled block is described from the block.
    const bool hasBlock = packet.chunkBuffer != nullptr && packet.chunkLength != 0;
    // In the message view an extended message with a block gets no payload entries here; its block
    // view describes them.
    if (fromBlock || !hasBlock)
      AddExtendedPayload(out, packet, CFieldBitSource::For(packet, fromBlock), fromBlock ? 0 : 32);
  } else if (!fromBlock && packet.IsDataMessage()) {
    // Data payloads are described only in the message view; the block view of a non-extended
    // message stays empty.
    AddDataPayload(out, packet, CFieldBitSource::ForMessage(packet), rev3x);
  }
  return out;
}

}  // namespace qv
