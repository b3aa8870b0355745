// Every agent method that the page calls: the members of its parameters and the part of its answer
// that the page reads (other members are allowed and ignored). "none" marks an answer the page
// does not read. This file has no imports but the shapes, so the fake agent can load it as is.
import {
  anyValue,
  bool,
  either,
  list,
  map,
  none,
  nullable,
  num,
  obj,
  oneOf,
  opt,
  text,
  type Infer,
  type Shape,
} from './shape';

const empty = obj({});
const byAccount = obj({ accountId: text });
const byId = obj({ id: text });
const bytes = obj({ dataBase64: text });
const failedIds = obj({ failed: anyValue });
const attachment = obj({ filename: text, mimeType: text, dataBase64: text });
const returnPage = obj({ title: text, message: text });
const endpoints = obj({ imapHost: text, imapPort: num, smtpHost: text, smtpPort: num });
const tls = obj({ mode: text, minVersion: opt(text), rejectUnauthorized: opt(bool), trustAnchors: opt(text) });
// Credentials by kind, spread into the parameters.
const credentials = { username: opt(text), passwordSecretRef: opt(text), tokenSecretRef: opt(text) } as const;
const testResult = obj({ ok: bool, errorKind: opt(nullable(text)) });
const vacationAnswer = either(
  obj({ ok: oneOf(true), responder: anyValue, unsupported: opt(anyValue) }),
  obj({ ok: oneOf(false), reason: text }),
);
const calDavCounts = obj({
  createdLocally: num,
  updatedLocally: num,
  deletedLocally: num,
  pushedToServer: num,
  failed: num,
  fullListingOnly: opt(bool),
});
const davCollection = obj({ url: text, displayName: opt(text) });
const calendarCollection = obj({ url: text, displayName: opt(text), color: opt(nullable(text)), readOnly: opt(bool) });
const davItem = obj({ calendarUrl: text, calendarId: text, icalendar: text, href: nullable(text), etag: nullable(text), credentialsSecretRef: text });
const davDelete = obj({ calendarUrl: text, calendarId: text, href: text, credentialsSecretRef: text });
const davSync = obj({ calendarUrl: text, calendarId: text, credentialsSecretRef: text, fullListingOnly: opt(oneOf(true)) });
const davDiscover = obj({ serverUrl: text, credentialsSecretRef: text });
const inCalendar = obj({ calendarId: text, icalendar: text });
const calendarItem = obj({ calendarId: text, id: text });
const byCalendar = obj({ calendarId: text });
const hubAnswer = anyValue;
const security = obj({ accountId: text, messageId: text, messageIdHeader: nullable(text), locale: text });

/** The message summary as listed: the members every summary carries, and the common optional ones. */
export const messageSummary = obj({
  id: text,
  subject: text,
  from: text,
  to: list(text),
  date: text,
  folder: opt(text),
  uid: opt(num),
  messageId: opt(text),
  cc: opt(list(text)),
  seen: opt(bool),
  flagged: opt(bool),
  answered: opt(bool),
  hasAttachments: opt(bool),
  size: opt(num),
  tags: opt(list(text)),
  snippet: opt(text),
});

/** A folder record as listed. */
export const folderRecord = obj({
  id: text,
  accountId: text,
  path: text,
  name: text,
  delimiter: text,
  parentPath: nullable(text),
  specialUse: nullable(text),
  subscribed: opt(bool),
});

/** A stored account record. */
export const accountRecord = obj({
  account: obj({ id: text, type: text, displayName: text, email: text }),
  identity: opt(anyValue),
  includeInUnifiedInbox: opt(bool),
  specialFolderOverrides: opt(anyValue),
  order: opt(num),
});

const flags = anyValue;

function method<const P extends Shape, const A extends Shape>(params: P, answer: A) {
  return { params, answer } as const;
}

export const AGENT_METHODS = {
  // Mail and mailboxes.
  listFolders: method(byAccount, list(folderRecord)),
  listMessages: method(
    obj({ accountId: text, folder: text, options: obj({ limit: opt(num), cursor: opt(anyValue), messageId: opt(text) }) }),
    list(messageSummary),
  ),
  folderUnreadCounts: method(byAccount, map(num)),
  searchFolderUnreadCounts: method(obj({ accountId: text, searches: list(obj({ id: text, criteria: anyValue })) }), map(num)),
  getMessage: method(obj({ accountId: text, messageId: text }), anyValue),
  getAttachment: method(obj({ accountId: text, messageId: text, attachmentId: text }), bytes),
  getRawMessage: method(obj({ accountId: text, messageId: text }), bytes),
  sendMessage: method(obj({ accountId: text, message: anyValue }), obj({ messageId: text })),
  sendRaw: method(obj({ accountId: text, message: obj({ to: list(text), messageId: text, raw: text }) }), none),
  setMessageFlags: method(obj({ accountId: text, messageId: text, flags }), none),
  setMessagesFlags: method(obj({ accountId: text, messageIds: list(text), flags }), failedIds),
  deleteMessage: method(obj({ accountId: text, messageId: text }), none),
  moveMessage: method(obj({ accountId: text, messageId: text, destFolder: text }), none),
  moveMessages: method(obj({ accountId: text, messageIds: list(text), destFolder: text }), failedIds),
  copyMessage: method(obj({ accountId: text, messageId: text, destFolder: text }), none),
  depositMessages: method(
    obj({
      accountId: text,
      folder: text,
      messages: list(obj({ dataBase64: text, seen: bool, flagged: opt(oneOf(true)), tags: opt(list(text)) })),
    }),
    obj({ deposited: num, failed: num }),
  ),
  createFolder: method(obj({ accountId: text, name: text, parentPath: nullable(text) }), obj({ path: text })),
  renameFolder: method(obj({ accountId: text, path: text, name: text, parentPath: nullable(text) }), obj({ path: text })),
  cancelFolderTransfer: method(obj({ accountId: text, path: text }), none),
  deleteFolder: method(obj({ accountId: text, path: text }), none),
  setFolderSubscription: method(obj({ accountId: text, path: text, subscribed: bool }), none),
  searchMessages: method(obj({ accountId: text, criteria: anyValue, limit: opt(num) }), list(messageSummary)),
  prefetchBodies: method(obj({ accountId: text, messageIds: list(text) }), anyValue),
  findSimilarMessages: method(obj({ accountId: text, messageId: text, limit: opt(num) }), list(messageSummary)),
  subscribe: method(obj({ accountId: text, folder: text }), obj({ subscriptionId: text })),
  unsubscribe: method(obj({ subscriptionId: text }), none),
  markFolderRead: method(obj({ accountId: text, folder: text }), none),
  checkMail: method(byAccount, obj({ online: bool })),
  syncOpenedFolder: method(obj({ accountId: text, folder: text }), none),
  setWorkOffline: method(obj({ offline: bool }), none),
  mailboxQuota: method(byAccount, obj({ storage: opt(nullable(obj({ usedBytes: num, limitBytes: nullable(num) }))) })),
  runRulesOnFolder: method(obj({ accountId: text, folder: text }), obj({ rules: num, changed: num })),
  compactFolders: method(byAccount, obj({ purged: num, reclaimedBytes: num, failed: num })),
  smtpSizeLimit: method(byAccount, nullable(num)),
  recipientMailTips: method(obj({ accountId: text, recipients: list(text) }), anyValue),
  outlookCategories: method(byAccount, anyValue),
  setInboxFocusOverride: method(obj({ accountId: text, sender: text, focus: text }), obj({ applied: bool })),
  listInboxFocusOverrides: method(byAccount, anyValue),
  removeInboxFocusOverride: method(obj({ accountId: text, overrideId: text }), obj({ removed: bool })),
  respondToMeeting: method(obj({ accountId: text, messageId: text, response: text }), anyValue),
  listPendingActions: method(
    byAccount,
    list(obj({ id: text, kind: text, subject: text, attempts: num, lastError: opt(nullable(text)) })),
  ),
  retryPendingActions: method(byAccount, none),
  discardPendingAction: method(obj({ accountId: text, actionId: text }), none),
  firstSyncStatuses: method(empty, nullable(map(anyValue))),
  firstSyncResume: method(byAccount, none),
  pop3RelayStatuses: method(empty, nullable(map(anyValue))),

  // Accounts, secrets and connection.
  addAccount: method(
    obj({
      accountId: text,
      fromAddress: text,
      username: text,
      passwordSecretRef: opt(text),
      tokenSecretRef: opt(text),
      endpoints,
      tls,
      protocol: opt(oneOf('exchange', 'ews', 'pop3')),
      ewsUrl: opt(text),
      pop3DeleteAfterFetch: opt(oneOf(true)),
      ewsSharedMailbox: opt(text),
      graphSharedMailbox: opt(text),
    }),
    obj({ online: bool }),
  ),
  removeAccount: method(byAccount, none),
  listAccountRecords: method(empty, list(accountRecord)),
  saveAccountRecord: method(obj({ record: accountRecord }), none),
  removeAccountRecord: method(byAccount, none),
  testConnection: method(
    obj({ ...credentials, endpoints, tls, protocol: opt(oneOf('pop3')) }),
    obj({ imap: testResult, smtp: testResult }),
  ),
  testEwsConnection: method(obj({ ...credentials, ewsUrl: text, ewsSharedMailbox: opt(text) }), testResult),
  readImapAuthMechanisms: method(obj({ endpoints, tls }), obj({ ok: bool, mechanisms: opt(list(text)) })),
  discoverMailSettings: method(
    obj({ email: text }),
    nullable(obj({ source: text, endpoints: anyValue, tlsMode: opt(text), provider: opt(nullable(text)), username: opt(nullable(text)) })),
  ),
  discoverEwsEndpoint: method(obj({ email: text }), nullable(obj({ source: text, ewsUrl: text, microsoft365: opt(bool) }))),
  getVacationResponder: method(byAccount, vacationAnswer),
  setVacationResponder: method(obj({ accountId: text, responder: anyValue }), vacationAnswer),
  applyServerRules: method(byAccount, either(obj({ ok: oneOf(false), reason: text }), obj({ ok: oneOf(true), report: anyValue }))),
  setSecret: method(obj({ value: text }), obj({ ref: text })),
  deleteSecret: method(obj({ ref: text }), none),
  icloudDavCredentials: method(
    byAccount,
    obj({ credentialsSecretRef: text, servers: obj({ contacts: text, calendar: text }) }),
  ),
  cleanOfflineCache: method(obj({ keepDays: num }), obj({ messages: num, freedBytes: num })),
  clientFailure: method(obj({ total: num, reasons: anyValue }), none),

  // Mailbox sign-in with OAuth.
  oauthProviders: method(empty, list(text)),
  oauthSignIn: method(
    obj({
      provider: text,
      loginHint: opt(text),
      returnPage: opt(returnPage),
      purpose: opt(text),
      meetingResponse: opt(bool),
      keepScopesOf: opt(text),
    }),
    obj({ tokenSecretRef: text, email: text }),
  ),
  oauthDropMeetingResponse: method(obj({ tokenSecretRef: text }), obj({ tokenSecretRef: text })),

  // Settings and rules.
  getSettings: method(empty, anyValue),
  saveSettings: method(obj({ settings: anyValue }), none),
  listRules: method(byAccount, list(anyValue)),
  saveRule: method(obj({ accountId: text, rule: anyValue }), none),
  removeRule: method(obj({ accountId: text, ruleId: text }), none),

  // Application sign-in.
  tarnekInstallationIssuer: method(empty, either(obj({ etat: oneOf('refuse') }), obj({ emetteur: text }))),
  loadTarnekSession: method(empty, nullable(anyValue)),
  saveTarnekSession: method(obj({ session: anyValue }), none),
  clearTarnekSession: method(empty, none),
  tarnekBeginLogin: method(obj({ config: anyValue }), obj({ authorizationUrl: text })),
  tarnekAwaitCallback: method(
    obj({
      redirectUri: text,
      state: text,
      returnPage: obj({ title: text, message: text, dashboard: obj({ url: text, label: text }) }),
    }),
    obj({ code: text, state: text }),
  ),
  tarnekCompleteLogin: method(
    obj({ config: anyValue, request: anyValue, callback: obj({ code: text, state: text }) }),
    obj({ identity: anyValue, expiresAt: either(num, text) }),
  ),
  tarnekRefreshSession: method(obj({ config: anyValue, session: anyValue }), obj({ identity: anyValue, expiresAt: either(num, text) })),

  // Identity-linked services.
  inventoryConfigure: method(obj({ config: anyValue }), none),
  inventoryKnownElsewhere: method(empty, anyValue),
  inventoryStatus: method(empty, obj({ state: text, lastSyncAt: opt(nullable(text)), needsCredentials: opt(anyValue), conflicts: opt(anyValue) })),
  inventoryEnable: method(empty, anyValue),
  inventoryPairingCode: method(empty, text),
  inventoryPair: method(obj({ code: text }), anyValue),
  inventoryDisable: method(empty, none),
  inventorySyncNow: method(empty, anyValue),
  credentialSyncLiveStatus: method(empty, obj({ state: text, lastSyncAt: opt(nullable(text)), error: opt(nullable(text)) })),
  credentialSyncLiveEnable: method(obj({ confirm: oneOf(true) }), obj({ recoveryKey: text })),
  credentialSyncLiveRestore: method(obj({ recoveryKey: text }), anyValue),
  credentialSyncLiveDisable: method(empty, none),
  devicePairingRequest: method(empty, anyValue),
  devicePairingPoll: method(empty, anyValue),
  devicePairingCancel: method(empty, none),
  devicePairingIncoming: method(
    empty,
    list(obj({ id: text, label: text, createdAt: text, claimed: bool, code: opt(nullable(text)) })),
  ),
  devicePairingClaim: method(byId, none),
  devicePairingApprove: method(byId, none),
  devicePairingRefuse: method(byId, none),

  // Add-ons and the network.
  releaseFeed: method(empty, anyValue),
  loadAddonPermissions: method(empty, anyValue),
  saveAddonPermissions: method(obj({ grants: anyValue }), none),
  addonGrantProposals: method(empty, list(anyValue)),
  addonGrantProposalDecline: method(obj({ addonId: text, permission: text }), none),
  netFetchJson: method(
    obj({ url: text, method: opt(text), headers: opt(map(text)), body: opt(anyValue), manifest: opt(anyValue) }),
    obj({ status: num, ok: bool, json: anyValue }),
  ),

  // Embedded local application.
  dovrettoResponds: method(empty, anyValue),
  dovrettoPairing: method(empty, anyValue),
  dovrettoProvisionAccount: method(byAccount, obj({ address: text })),
  dovrettoSummaryEngine: method(obj({ configSecretRef: nullable(text) }), none),
  appMessageAction: method(
    obj({ account: text, folder: text, uid: num, messageId: text, action: text, destFolder: opt(text) }),
    anyValue,
  ),
  appFolderTargets: method(obj({ account: text }), anyValue),

  // Mailbox migration.
  tolvarenStart: method(obj({ campaignId: text, sourceAccountId: text, targetAccountId: text }), none),
  tolvarenRunNow: method(obj({ campaignId: text }), none),
  tolvarenStatus: method(
    obj({ campaignId: text }),
    obj({ running: bool, lastErrorName: opt(nullable(text)), history: opt(anyValue), intervalMinutes: opt(num), nextCycleAt: opt(anyValue), cycling: opt(bool) }),
  ),
  tolvarenStop: method(obj({ campaignId: text }), none),
  tolvarenConfigList: method(empty, list(obj({ campaignId: text, sourceAccountId: text, targetAccountId: text }))),
  tolvarenConfigSave: method(obj({ campaignId: text, sourceAccountId: text, targetAccountId: text }), none),
  tolvarenConfigRemove: method(obj({ campaignId: text }), none),

  // Contacts and directories.
  addressBookList: method(empty, list(anyValue)),
  addressBookSave: method(obj({ contact: anyValue }), none),
  addressBookDelete: method(byId, none),
  addressBookGroupList: method(empty, list(anyValue)),
  addressBookGroupSave: method(obj({ group: anyValue }), none),
  addressBookGroupDelete: method(byId, none),
  addressBookCardDavDiscover: method(davDiscover, list(davCollection)),
  addressBookCardDavSync: method(
    obj({ addressBookUrl: text, credentialsSecretRef: text }),
    obj({
      createdLocally: num,
      updatedLocally: num,
      deletedLocally: num,
      deletedOnServer: num,
      pushedToServer: num,
      failed: num,
      groups: obj({ createdLocally: num, updatedLocally: num, deletedLocally: num, pushedToServer: num }),
    }),
  ),
  directoryLdapSearch: method(
    obj({ directory: anyValue, query: text }),
    obj({ ok: bool, entries: opt(list(obj({ dn: text, displayName: opt(text), emails: opt(list(text)) }))) }),
  ),
  directoryLdapTest: method(obj({ directory: anyValue }), obj({ ok: bool, reason: opt(nullable(text)) })),

  // Calendars.
  calendarList: method(empty, list(anyValue)),
  calendarSave: method(obj({ calendar: anyValue }), none),
  calendarDelete: method(byId, none),
  calendarEventList: method(byCalendar, list(anyValue)),
  calendarRevision: method(empty, anyValue),
  calendarEventSave: method(inCalendar, none),
  calendarEventDelete: method(calendarItem, none),
  calendarCalDavDiscover: method(davDiscover, list(calendarCollection)),
  calendarCalDavSync: method(davSync, calDavCounts),
  calendarCalDavPutEvent: method(davItem, none),
  calendarCalDavDeleteEvent: method(davDelete, none),
  calendarCalDavFreeBusy: method(
    obj({ serverUrl: text, credentialsSecretRef: text, organizer: text, attendees: list(text), from: text, to: text }),
    list(obj({ email: text, status: text, busy: list(obj({ start: num, end: num })) })),
  ),
  calendarIcsRefresh: method(
    obj({ url: text, calendarId: text }),
    obj({ displayName: opt(nullable(text)), color: opt(nullable(text)), created: num, updated: num, deleted: num, unchanged: num }),
  ),

  // Tasks and notes.
  taskListList: method(empty, list(anyValue)),
  taskListSave: method(obj({ list: anyValue }), none),
  taskListDelete: method(byId, none),
  taskList: method(byCalendar, list(anyValue)),
  taskRevision: method(empty, anyValue),
  taskSave: method(inCalendar, none),
  taskDelete: method(calendarItem, none),
  taskCalDavDiscover: method(davDiscover, list(obj({ url: text }))),
  taskCalDavSync: method(davSync, calDavCounts),
  taskCalDavPut: method(davItem, none),
  taskCalDavDelete: method(davDelete, none),
  journalListList: method(empty, list(anyValue)),
  journalListSave: method(obj({ list: anyValue }), none),
  journalListDelete: method(byId, none),
  journalList: method(byCalendar, list(anyValue)),
  journalSave: method(inCalendar, none),
  journalDelete: method(calendarItem, none),

  // Feeds.
  feedList: method(empty, list(anyValue)),
  feedAdd: method(obj({ url: text }), anyValue),
  feedRemove: method(byId, none),
  feedEntryList: method(obj({ feedId: text }), list(anyValue)),
  feedEntryMark: method(obj({ feedId: text, entryId: text, unread: opt(bool), flagged: opt(bool) }), none),
  feedRefresh: method(obj({ feedId: text }), obj({ added: num })),
  feedRefreshAll: method(empty, list(obj({ added: num, updated: num, purged: num }))),
  feedUnreadCounts: method(empty, map(num)),
  feedOpmlImport: method(obj({ document: text }), obj({ added: num, skipped: num, rejected: list(anyValue) })),
  feedOpmlExport: method(empty, text),

  // Message security.
  weskaranNote: method(security, anyValue),
  weskaranCheck: method(security, anyValue),
  weskaranLegitimate: method(obj({ domain: text, signals: anyValue, engine: anyValue }), none),
  weskaranReport: method(
    obj({ accountId: text, messageId: text, nature: oneOf('arnaque', 'spam', 'autre'), reportKey: opt(text) }),
    obj({ sent: bool }),
  ),

  // Health report validation.
  crValidationList: method(empty, list(anyValue)),
  crValidationEnqueue: method(obj({ input: anyValue }), anyValue),
  crValidationResolve: method(obj({ id: text, patientId: text }), anyValue),
  crValidationReject: method(obj({ id: text, reason: text }), none),

  // Scheduled actions, drafts and templates.
  productivitySchedule: method(obj({ task: anyValue }), none),
  productivityList: method(empty, list(anyValue)),
  productivityGet: method(byId, anyValue),
  productivityCancel: method(byId, none),
  draftList: method(empty, list(anyValue)),
  draftSave: method(obj({ draft: anyValue }), none),
  draftRemove: method(byId, none),
  templateList: method(empty, list(anyValue)),
  templateSave: method(obj({ template: anyValue }), none),
  templateRemove: method(byId, none),

  // Assistant and hub.
  fennrickComplete: method(obj({ configSecretRef: text, request: anyValue }), obj({ output: anyValue })),
  fennrickDeposit: method(obj({ configSecretRef: text, body: anyValue }), none),
  fennrickTest: method(obj({ configSecretRef: text }), obj({ ok: bool, reason: opt(oneOf('auth-refused', 'unreachable', 'failed')) })),
  fennrickSignIn: method(obj({ endpoint: text, returnPage }), obj({ endpoint: text, configSecretRef: text })),
  assistantHistoryLoad: method(empty, list(obj({ role: text, content: text }))),
  assistantHistorySave: method(obj({ turns: list(obj({ role: text, content: text })) }), none),
  // A stand-in answers a reason: no hub unless one is seeded.
  hubDetect: method(empty, either(obj({ raison: text }), obj({ etat: oneOf('present') }))),
  hubPair: method(obj({ code: text }), hubAnswer),
  hubDeclare: method(
    obj({
      tokenSecretRef: text,
      commands: list(obj({ id: text, title: text, nature: text })),
      composePrepareTitle: text,
      context: opt(anyValue),
    }),
    hubAnswer,
  ),
  hubContext: method(obj({ tokenSecretRef: text, context: anyValue }), hubAnswer),
  hubOpen: method(obj({ tokenSecretRef: text }), hubAnswer),
  hubForget: method(obj({ tokenSecretRef: text }), none),
  hubCommandResult: method(obj({ id: text, ok: bool }), none),

  // Diagnostics and links.
  betaInterfaceProbes: method(obj({ text: text }), none),
  betaDiagnosticsStatus: method(empty, anyValue),
  openExternalLink: method(obj({ url: text }), none),

} as const;

export type AgentMethodName = keyof typeof AGENT_METHODS;
export type AgentParams<M extends AgentMethodName> = Infer<(typeof AGENT_METHODS)[M]['params']>;
export type AgentAnswer<M extends AgentMethodName> = Infer<(typeof AGENT_METHODS)[M]['answer']>;

export function isAgentMethod(name: string): name is AgentMethodName {
  return Object.prototype.hasOwnProperty.call(AGENT_METHODS, name);
}
