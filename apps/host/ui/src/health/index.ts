// Health documents: the XDM/CDA reader and the deposit documents (CDA and XDS metadata).
// Pure functions with no document access. The ZIP and XDM readers reject with
// InvalidZipArchiveError; the CDA readers never throw; the deposit builders throw the named
// errors of ./deposit/errors.ts with their French texts; the card records throw CpsDataError.

export { ZIP_LIMITS, InvalidZipArchiveError, readZipEntries, type ArchiveEntry, type ZipLimits } from './zip.js';
export { MAX_XDM_ATTACHMENT_BYTES, isXdmCandidate, isXdmDocumentPath, readXdmPackage } from './xdm.js';
export { MAX_EMBEDDED_BODY_BYTES, readCdaBody, readCdaMetadata } from './cda-read.js';
export { insKeyValid } from './ins-key.js';
export {
  INS_NIA_OID,
  INS_NIR_OID,
  type HealthDocument,
  type HealthDocumentBody,
  type HealthDocumentMetadata,
  type InsIdentifier,
  type PatientIdentity,
} from './metadata.js';
export type { IdentityTraits, InsResult } from './ins-result.js';
export {
  ACTIVITY_SECTORS,
  PRACTICE_SETTINGS,
  PRODUCER_CODE_TABLES,
  SPECIALTIES,
  codeEntry,
  producerIdentityProblems,
  type CodeEntry,
  type CodeTable,
  type ProducerCodeTables,
  type ProducerIdentity,
  type ProducerProblem,
} from './producer.js';
export {
  CPS_ERROR_CODES,
  CpsDataError,
  cpsErrorCode,
  readCpsActivity,
  readCpsCard,
  readCpsHolder,
  readCpsProfessional,
  type CpsActivity,
  type CpsCard,
  type CpsCardRaw,
  type CpsErrorCode,
  type CpsHolder,
  type CpsProfessional,
} from './cps-card.js';
export { EMPTY_PRODUCER_IDENTITY, cardSpecialtyCode, fillProducerFromCard, type CpsFill } from './producer-fill.js';
export {
  PROBLEM_FIELDS,
  checkProducerForm,
  normaliseTelecom,
  organizationFromForm,
  producerFormValues,
  producerFromForm,
  telecomForForm,
  type ProducerField,
  type ProducerFormCheck,
  type ProducerFormValues,
} from './producer-form.js';
export {
  addProducerSituation,
  chooseAccountSituation,
  makeDefaultProducerSituation,
  producerForAccount,
  producerSituationList,
  removeProducerSituation,
  type AddSituationResult,
  type ProducerOrganization,
  type ProducerSituationSettings,
} from './producer-situations.js';
export { InsiClientNotImplementedError, notConnectedInsiClient, type InsiClient } from './insi-client.js';
export {
  createMemoryPatientDirectory,
  type MemoryPatientDirectory,
  type PatientCandidate,
  type PatientDirectory,
} from './patient-directory.js';
export {
  chooseReportDocument,
  type IntakeAttachment,
  type IntakeMessage,
  type ReportDocumentChoice,
} from './report-document.js';
export { completeTraits, htmlWithoutTags, messageTraitText, missingTraits, traitsFromText, type TextTraits } from './text-traits.js';
export {
  matchCandidate,
  matchCandidates,
  normaliseTraitName,
  type CandidateMatch,
  type MatchConfidence,
  type TraitName,
} from './candidate-match.js';
export { routeReport, type ReportRoute } from './report-routing.js';
export {
  CrValidationCandidateNotFoundError,
  CrValidationQueueEntryAlreadyHandledError,
  CrValidationQueueEntryNotFoundError,
  CrValidationRequiresQualifiedInsError,
  createMemoryValidationQueue,
  createValidationQueueState,
  queuedCandidateMatches,
  type MemoryQueueOptions,
  type ValidationQueueEntry,
  type ValidationQueueInput,
  type ValidationQueueState,
  type ValidationQueueStore,
  type ValidationStatus,
} from './validation-queue.js';
export { newDocumentUniqueId, uuidOid } from './document-id.js';
export { CrValidationAgentMissingError, agentValidationQueue } from './validation-queue-agent.js';
export {
  createValidationScreen,
  validationEntryModel,
  type ValidationDepositStatus,
  type ValidationEntryModel,
  type ValidationLastAction,
  type ValidationScreenController,
  type ValidationScreenDeps,
  type ValidationScreenModel,
} from './validation-screen.js';
export { receivedAtText, validationScreenView } from './validation-view.js';
export { createValidationPanel, type ValidationPanel } from './validation-panel.js';
export {
  compareWithDirectory,
  createDirectoryChecker,
  nextVerification,
  normaliseDirectoryName,
  producerIdentityKey,
  storedVerification,
  type DirectoryAnswer,
  type DirectoryCheck,
  type DirectoryLookup,
  type DirectoryOrganization,
  type DirectoryPractitioner,
  type Divergence,
  type FieldState,
  type ProducerVerification,
} from './producer-verification.js';
export { producerSettingsOf, storedProducer } from './producer-settings.js';
export { establishReportIdentity, reportIdentity, type ReportIdentity } from './report-identity.js';
export { intakeReport, type IntakeDocumentFields, type IntakeOptions, type IntakeOutcome } from './report-intake.js';
export {
  LOINC_SYSTEM,
  TRE_A05_CODES,
  TRE_A05_SYSTEM,
  depositTitle,
  documentCodeSystem,
  type CodeSystem,
} from './deposit/codes.js';
export * from './deposit/errors.js';
export { escapeHl7, escapeXml } from './deposit/escape.js';
export { checkUniqueId, type DepositProducer, type DocumentFields } from './deposit/fields.js';
export { buildXdsMetadata, sourcePatientInfo, type XdsMetadata } from './deposit/xds.js';
export { buildCda, cdaTime } from './deposit/cda-write.js';
export {
  buildDepositPlan,
  buildMssanteDepositMessage,
  depositPlan,
  type DepositEnvelope,
  type DepositMailSender,
  type DepositMessage,
  type DepositPlan,
  type DepositRoute,
  type DepositStatus,
  type QueuedRouting,
  type RoutingResult,
} from './deposit/plan.js';
