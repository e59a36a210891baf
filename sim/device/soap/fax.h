// The device's SOAP fax service: SOAP 1.1, RPC style with literal content, parameters unqualified.
//gsoap Fax service name: Fax
//gsoap Fax service namespace: urn:Fax
//gsoap Fax service style: rpc
//gsoap Fax service encoding: literal
//gsoap Fax schema namespace: urn:Fax
//gsoap Fax schema form: unqualified

typedef char *xsd__string;
typedef unsigned int xsd__positiveInteger;

enum Fax__Resolution { STANDARD, FINE, SUPERFINE };

struct Fax__Ticket {
  xsd__string jobId 0;
  enum Fax__Resolution resolution 1;
  xsd__positiveInteger delay 1;
  xsd__string dialPrefix 0;
  xsd__string phoneNumber 0;
  xsd__positiveInteger speedDial 1;
};

struct SOAP_ENV__Header {
  xsd__string jobId 0;
};

int Fax__BeginJob(struct Fax__Ticket *ticket, struct BeginJobResponse { } *out);
int Fax__DownloadPage(xsd__positiveInteger height, struct DownloadPageResponse { } *out);
int Fax__CancelJob(xsd__string jobId, struct CancelJobResponse { } *out);
int Fax__EndJob(xsd__string jobId, struct EndJobResponse { } *out);
int Fax__Reset(struct ResetResponse { } *out);
int Fax__EnableBitBucket(struct SetBitBucketModeResponse { } *out);
