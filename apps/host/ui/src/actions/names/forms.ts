// Every form name (`data-form`) of the front end.

export const FORM_NAMES = [
   'add-ews-account', 'add-imap-account', 'add-mssante-account', 'agendaDefaultCalendar', 'agendaEvent',
   'agendaExportFile', 'agendaGoToDate', 'agendaImportFile', 'agendaSearch', 'agendaSecondaryTimeZone',
   'agendaWeekStart', 'agendaWorkHours', 'app.unlock', 'caldavServer', 'carddavServer', 'compose',
   'compose-security', 'contact', 'contactGroup', 'contactsSort', 'crValidation.reject', 'feedsAdd',
   'folder.submit', 'helpAsk', 'icsSubscription', 'inline', 'ldapDirectory', 'mail.account.address',
   'message.askAi', 'message.find.next', 'message.quickReply', 'message.redirect.send',
   'message.sendToCrIntake', 'message.setFlagDueDate', 'notesNote', 'search', 'settings.account.identity',
   'settings.account.oauth.sign-in', 'settings.account.specialFolders', 'settings.account.vacation',
   'settings.addon.account', 'settings.ai', 'settings.ai.hub.pair', 'settings.appLock.change',
   'settings.appLock.delay', 'settings.appLock.disable', 'settings.appLock.enable', 'settings.appearance',
   'settings.archive', 'settings.backup.export', 'settings.backup.restore', 'settings.credentials.restore',
   'settings.inventory.pair', 'settings.inventory.unlock', 'settings.junk', 'settings.keyboard',
   'settings.keyboard.shortcut', 'settings.language', 'settings.notifications', 'settings.producer',
   'settings.producer.accountSituation', 'settings.producer.readCpsWithPin', 'settings.quickStep.add',
   'settings.readReceipts', 'settings.rule.add', 'settings.rule.save', 'settings.rule.smart',
   'settings.security', 'settings.semanticSearch', 'settings.signature.save', 'settings.signature.saveOwn',
   'settings.sorting', 'settings.sorting.sender', 'settings.sorting.senders.filter', 'settings.storage',
   'settings.tags.add', 'settings.tags.save', 'settings.updates', 'tasklet.plan', 'tasksCaldavServer',
   'tasksDefaultList', 'tasksSearch', 'tasksSort', 'tasksTask', 'tolvaren.start',
] as const;
