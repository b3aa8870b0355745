// The mail format library: pure functions over raw message text (the Latin-1 view of the
// bytes) and byte arrays. No input or output, no document access. Readers never throw; the
// read receipt builder throws ReadReceiptError with its French text.

export { bytesToLatin1, latin1ToBytes, rawText, utf8Encode } from './bytes.js';
export {
  BASE64_SLICE_BYTES,
  base64DecodeLenient,
  base64Encode,
  base64EncodeChunked,
  strictBase64Size,
  wrapBase64,
} from './base64.js';
export { decodeCharset, decodeUtf8Lenient } from './charset.js';
export { decodeQuotedPrintable, decodeTransfer } from './transfer.js';
export { headerBlockOf, headerFields, headerMap, headerValues, splitHeaderBlock, type HeaderField, type HeaderSplit } from './headers.js';
export { parseContentType, partFileName, readExtendedParameter, type ContentType } from './content-type.js';
export { decodeEncodedWords } from './encoded-words.js';
export { unflow } from './flowed.js';
export {
  MAX_MIME_DEPTH,
  parseMessage,
  splitMultipart,
  type ParsedAttachment,
  type ParsedMessage,
} from './parse.js';
export { INLINE_IMAGE_BUDGET_BYTES, inlineCidImages } from './inline-images.js';
export {
  buildMessage,
  buildMultipart,
  cleanBoundary,
  cleanHeaderText,
  encodeAddress,
  encodeParameter,
  encodeSubject,
  foldHeader,
  headerLine,
  makeBoundary,
  makeIdentifier,
  type BuiltAttachment,
  type MessageToBuild,
  type MultipartPart,
} from './build.js';
export {
  addressKey,
  dedupeAddresses,
  displayForm,
  externalRecipients,
  isOwnAddress,
  isValidAddress,
  ownAddresses,
  parseAddressList,
  parseAliasText,
  parseRecipientField,
  receivingAlias,
  senderToShow,
  splitAddress,
  splitAddressList,
  visibleRecipientWarning,
  type AddressEntry,
  type AddressTextResult,
  type OwnAddressSource,
} from './addresses.js';
export { decodeDomain, isInternationalDomain, punycodeDecode } from './punycode.js';
export { readAuthenticationResults, type AuthenticationResults } from './auth-results.js';
export { ReadReceiptError, type ReceiptRole } from './errors.js';
export { buildReadReceipt, type ReadReceiptInput } from './receipt.js';
export { parseMailto, type MailtoFields } from './mailto.js';
export { isValidMessageId, replyReferences, type ReplyReferences } from './references.js';
export {
  MAIL_IMPORT_TYPES,
  MBOX_MAX_BYTES,
  asctime,
  readMbox,
  readMboxBytes,
  writeMbox,
  type MboxEntry,
  type MboxMessage,
  type MboxMessageBytes,
} from './mbox.js';
