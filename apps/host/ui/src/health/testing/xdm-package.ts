// For the health tests: an IHE XDM package written by Python's zipfile, the CDA documents under
// IHE_XDM/SUBSET01 beside its METADATA.XML. Node only; never bundled.
import { runPython } from '../../mail/format/testing/python.js';

const b64 = (text: string): string => Buffer.from(text, 'utf8').toString('base64');

/** The package holding these CDA documents (DOC1.XML, DOC2.XML, …), as Base64. */
export function xdmPackageBase64(documents: readonly string[]): string {
  const files: Record<string, string> = { 'IHE_XDM/SUBSET01/METADATA.XML': b64('<SubmitObjectsRequest/>') };
  documents.forEach((d, i) => (files[`IHE_XDM/SUBSET01/DOC${i + 1}.XML`] = b64(d)));
  return runPython(
    `import sys, zipfile, io, json, base64
files = json.load(sys.stdin)
b = io.BytesIO()
with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in files.items():
        z.writestr(name, base64.b64decode(data))
sys.stdout.write(base64.b64encode(b.getvalue()).decode())`,
    JSON.stringify(files),
  ).toString('utf8');
}
