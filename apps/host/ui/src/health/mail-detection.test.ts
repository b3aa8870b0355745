import { describe, expect, it } from 'vitest';
import { xdmPackageBase64 } from './testing/xdm-package.js';
import { createHealthDetection, detectHealthDocuments, detectLabReports, detectedAttachments, type DetectedAttachment } from './mail-detection.js';

const cda = (title: string, oid = '1.2.250.1.213.1.4.8', ins = '285057800608409'): string => `<?xml version="1.0" encoding="UTF-8"?>
<ClinicalDocument xmlns="urn:hl7-org:v3"><title>${title}</title>
  <recordTarget><patientRole><id root="${oid}" extension="${ins}"/><patient><name><given>Marie</given><family>MARTIN</family></name></patient></patientRole></recordTarget>
</ClinicalDocument>`;

const xdm = (documents: string[]): Uint8Array => new Uint8Array(Buffer.from(xdmPackageBase64(documents), 'base64'));

const HPRIM = new TextEncoder().encode('H|^~\\&|LABO\nP|1|DURAND^Claire\nOBX|1|NM|GLU^Glucose||5.2|mmol/L|3.9-5.8|N');
const PACKAGE = xdm([cda('Compte rendu'), cda('Lettre', '1.2.250.1.213.1.4.9', '1234')]);

const a = (id: string, filename: string | null, mimeType: string, size: number): DetectedAttachment => ({ id, filename, mimeType, size });

function fetcher(bytes: Record<string, Uint8Array>) {
  const asked: string[] = [];
  return {
    asked,
    bytes: async (id: string) => {
      asked.push(id);
      const found = bytes[id];
      if (found === undefined) throw new Error('introuvable');
      return found;
    },
  };
}

describe('detection when a message opens', () => {
  it('reads the XDM packages in order, up to 10 MiB, skipping those that fail', async () => {
    const f = fetcher({ z1: PACKAGE, z3: new Uint8Array([1, 2, 3]), z4: PACKAGE });
    const docs = await detectHealthDocuments(
      [
        a('z1', 'paquet.ZIP', 'application/octet-stream', 10_485_760),
        a('z2', 'gros.zip', 'application/zip', 10_485_761),
        a('z3', 'casse.zip', 'application/zip', 3),
        a('gone', null, 'application/x-zip-compressed', 10),
        a('pdf', 'cr.pdf', 'application/pdf', 10),
        a('z4', null, 'application/zip', 100),
      ],
      f.bytes,
    );
    expect(f.asked).toEqual(['z1', 'z3', 'gone', 'z4']);
    expect(docs.map((d) => d.title)).toEqual(['Compte rendu', 'Lettre', 'Compte rendu', 'Lettre']);
  });

  it('reads the HPRIM candidates up to 1 MiB and keeps only real reports', async () => {
    const f = fetcher({ h1: HPRIM, t2: new TextEncoder().encode('OBX|1|NM|GLU||5'), h3: HPRIM });
    const reports = await detectLabReports(
      [a('h1', 'resultats.hpr', '', 1_048_576), a('t2', 'notes.txt', 'text/plain', 20), a('big', 'x.hpr', '', 1_048_577), a('h3', null, 'text/plain; charset=utf-8', 50)],
      f.bytes,
    );
    expect(f.asked).toEqual(['h1', 't2', 'h3']);
    expect(reports.map((r) => r.patient.usedName)).toEqual(['DURAND', 'DURAND']);
  });

  it('drops the results of a message no longer open, and tells only about what was found', async () => {
    let changes = 0;
    const detection = createHealthDetection(() => void (changes += 1));
    let release: () => void = () => undefined;
    const slow = async (): Promise<Uint8Array> => {
      await new Promise<void>((r) => (release = r));
      return PACKAGE;
    };
    const first = detection.open('m-1', [a('z', 'p.zip', 'application/zip', 10)], slow);
    const second = detection.open('m-2', [a('h', 'r.hpr', '', 10)], fetcher({ h: HPRIM }).bytes);
    await second;
    release();
    await first;
    expect(detection.state()).toMatchObject({ messageId: 'm-2', documents: [] });
    expect(detection.state().reports).toHaveLength(1);
    expect(changes).toBe(1);
    await detection.open('m-3', [a('x', 'x.pdf', 'application/pdf', 1)], fetcher({}).bytes);
    expect(detection.state()).toEqual({ messageId: 'm-3', documents: [], reports: [] });
    expect(changes).toBe(1);
  });

  it('reads the attachment list defensively', () => {
    expect(detectedAttachments([{ id: 'a', filename: 'x.zip', mimeType: 'application/zip', size: 3 }, { id: 2 }, null, { id: 'b' }])).toEqual([
      { id: 'a', filename: 'x.zip', mimeType: 'application/zip', size: 3 },
      { id: 'b', filename: null, mimeType: '', size: Number.POSITIVE_INFINITY },
    ]);
    expect(detectedAttachments(undefined)).toEqual([]);
  });
});
